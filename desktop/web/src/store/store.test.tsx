import { act, render, screen } from "@testing-library/react";
import { Store, useSelector } from "./store";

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
