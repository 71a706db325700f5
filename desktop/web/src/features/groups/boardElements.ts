// How the instance groups board hands its elements to its dragging, which is loaded apart.
import type { RefObject } from "react";

export const boardKeys = {
  group: (id: string) => `group:${id}`,
  groupHandle: (id: string) => `group-handle:${id}`,
  drop: (id: string) => `drop:${id}`,
  tile: (id: string) => `tile:${id}`,
  tileHandle: (id: string) => `tile-handle:${id}`,
};

/** The board's elements by key: the markup attaches them, the dragging reads them. Both get
 * the same objects at every call, so that neither re-registers on a render. */
export interface BoardElements {
  attach(key: string): (element: Element | null) => void;
  holder(key: string): RefObject<Element | null>;
}

export function boardElements(): BoardElements {
  const holders = new Map<string, RefObject<Element | null>>();
  const attachers = new Map<string, (element: Element | null) => void>();
  const holder = (key: string) => {
    let found = holders.get(key);
    if (!found) {
      found = { current: null };
      holders.set(key, found);
    }
    return found;
  };
  return {
    holder,
    attach(key) {
      let found = attachers.get(key);
      if (!found) {
        const target = holder(key);
        found = (element) => {
          target.current = element;
        };
        attachers.set(key, found);
      }
      return found;
    },
  };
}
