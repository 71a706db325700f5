import { act, render, screen } from "@testing-library/react";
import { shallowEqual, Store, useSelector } from "./store";

interface State {
  names: Record<string, string>;
  poll: number;
}

let renders = 0;

/** Shows the name of the instance it is given, as a page keeps its component when only its
 * route parameter changes. */
function Name({ store, id }: { store: Store<State>; id: string }) {
  renders += 1;
  const named = useSelector(store, (state) => ({ name: state.names[id] ?? "none" }));
  return <p>{named.name}</p>;
}

describe("useSelector", () => {
  it("selects anew for a new selector and renders nothing for a change that leaves the value equal", () => {
    const store = new Store<State>({ names: { a: "Alpha", b: "Beta" }, poll: 0 });
    renders = 0;
    const { rerender } = render(<Name store={store} id="a" />);
    expect(screen.getByText("Alpha")).toBeTruthy();

    rerender(<Name store={store} id="b" />);
    expect(screen.getByText("Beta")).toBeTruthy();

    const before = renders;
    act(() => store.set({ poll: 1, names: { a: "Alpha", b: "Beta" } }));
    expect(renders).toBe(before);

    act(() => store.set({ names: { a: "Alpha", b: "Renamed" } }));
    expect(screen.getByText("Renamed")).toBeTruthy();
    act(() => store.set({ names: { a: "Changed", b: "Renamed" } }));
    expect(renders).toBe(before + 1);
  });
});

class Box {
  #held: number;
  constructor(held: number) {
    this.#held = held;
  }
  get held() {
    return this.#held;
  }
}

describe("shallowEqual", () => {
  const shared = { phase: "running" };
  const box = new Box(1);
  it.each<[string, unknown, unknown, boolean]>([
    ["maps with different entries", new Map([["a", 1]]), new Map([["a", 2]]), false],
    ["an empty and a filled map", new Map(), new Map([["a", shared]]), false],
    ["maps with the same entries", new Map([["a", shared]]), new Map([["a", shared]]), true],
    [
      "maps with equal-looking but distinct values",
      new Map([["a", {}]]),
      new Map([["a", {}]]),
      false,
    ],
    ["sets with different members", new Set(["a"]), new Set(["b"]), false],
    ["sets with the same members", new Set(["a", "b"]), new Set(["b", "a"]), true],
    ["a map and a set", new Map(), new Set(), false],
    ["dates of different times", new Date(1), new Date(2), false],
    ["dates of the same time", new Date(5), new Date(5), true],
    ["two instances of a class", new Box(1), new Box(2), false],
    ["an instance of a class and itself", box, box, true],
    ["a class instance and an object literal", new Box(1), {}, false],
    ["an array and an object with its keys", ["x"], { 0: "x" }, false],
    ["objects with the same members", { a: 1, b: shared }, { a: 1, b: shared }, true],
    ["objects with other keys", { a: undefined }, { b: undefined }, false],
    ["objects holding different maps", { m: new Map() }, { m: new Map() }, false],
    ["arrays with the same members", [1, shared], [1, shared], true],
    ["arrays of other lengths", [1], [1, 2], false],
  ])("compares %s", (_, a, b, equal) => {
    expect(shallowEqual(a, b)).toBe(equal);
    expect(shallowEqual(b, a)).toBe(equal);
  });

  it("lets a selector that returns a map follow every change of the map", () => {
    const store = new Store<{ statuses: Map<string, string> }>({ statuses: new Map() });
    function Phase() {
      const statuses = useSelector(store, (state) => state.statuses);
      return <p>{statuses.get("a") ?? "none"}</p>;
    }
    render(<Phase />);
    act(() => store.set({ statuses: new Map([["a", "running"]]) }));
    expect(screen.getByText("running")).toBeTruthy();
    act(() => store.set({ statuses: new Map([["a", "exited"]]) }));
    expect(screen.getByText("exited")).toBeTruthy();
  });
});
