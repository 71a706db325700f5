// A server's message of the day, read as formatting-code text or JSON text components, within
// fixed budgets so that a hostile server cannot make the card large or slow. The result is only
// ever text with a colour and flags.

export interface MotdStyle {
  color?: string;
  bold?: boolean;
  italic?: boolean;
  underlined?: boolean;
  strikethrough?: boolean;
}

export interface MotdSegment extends MotdStyle {
  id: number;
  text: string;
}

const MAX_OUTPUT_CHARS = 2048;
const MAX_NODES = 256;
const MAX_DEPTH = 16;
const MAX_LIST_ELEMENTS = 256;
const MAX_TEXT_UNITS = 8192;

export const PALETTE: readonly { code: string; name: string; color: string }[] = [
  { code: "0", name: "black", color: "#000000" },
  { code: "1", name: "dark_blue", color: "#0000aa" },
  { code: "2", name: "dark_green", color: "#00aa00" },
  { code: "3", name: "dark_aqua", color: "#00aaaa" },
  { code: "4", name: "dark_red", color: "#aa0000" },
  { code: "5", name: "dark_purple", color: "#aa00aa" },
  { code: "6", name: "gold", color: "#ffaa00" },
  { code: "7", name: "gray", color: "#aaaaaa" },
  { code: "8", name: "dark_gray", color: "#555555" },
  { code: "9", name: "blue", color: "#5555ff" },
  { code: "a", name: "green", color: "#55ff55" },
  { code: "b", name: "aqua", color: "#55ffff" },
  { code: "c", name: "red", color: "#ff5555" },
  { code: "d", name: "light_purple", color: "#ff55ff" },
  { code: "e", name: "yellow", color: "#ffff55" },
  { code: "f", name: "white", color: "#ffffff" },
];
const BY_CODE = new Map(PALETTE.map((entry) => [entry.code, entry.color]));
const BY_NAME = new Map(PALETTE.map((entry) => [entry.name, entry.color]));
const HEX_COLOR = /^#[0-9a-fA-F]{6}$/;
const HEX_DIGIT = /^[0-9a-fA-F]$/;
const FLAGS = ["bold", "italic", "underlined", "strikethrough"] as const;

class Parser {
  readonly segments: MotdSegment[] = [];
  private chars = 0;
  private nodes = 0;

  node(value: unknown, inherited: MotdStyle, depth: number): MotdStyle {
    if (depth > MAX_DEPTH || this.nodes >= MAX_NODES || this.chars >= MAX_OUTPUT_CHARS)
      return inherited;
    this.nodes += 1;
    if (typeof value === "string") {
      this.text(value, inherited);
      return inherited;
    }
    if (Array.isArray(value)) {
      let style = inherited;
      value.slice(0, MAX_LIST_ELEMENTS).forEach((element, index) => {
        const returned = this.node(element, style, depth + 1);
        if (index === 0) style = returned;
      });
      return style;
    }
    if (typeof value === "object" && value !== null)
      return this.object(value as Record<string, unknown>, inherited, depth);
    return inherited;
  }

  private object(value: Record<string, unknown>, inherited: MotdStyle, depth: number): MotdStyle {
    const style: MotdStyle = value.color === "reset" ? {} : { ...inherited };
    if (typeof value.color === "string") {
      const named = BY_NAME.get(value.color);
      if (named) style.color = named;
      else if (HEX_COLOR.test(value.color)) style.color = value.color;
    }
    for (const flag of FLAGS)
      if (typeof value[flag] === "boolean") style[flag] = value[flag] as boolean;
    const text = [value.text, value.fallback, value.translate].find((t) => typeof t === "string");
    if (typeof text === "string") this.text(text, style);
    if (Array.isArray(value.extra)) {
      for (const element of value.extra.slice(0, MAX_LIST_ELEMENTS))
        this.node(element, style, depth + 1);
    }
    return style;
  }

  /** Formatting-code text: "§" and a code change the style of what follows. */
  private text(raw: string, inherited: MotdStyle): void {
    const units = raw.slice(0, MAX_TEXT_UNITS);
    const characters = Array.from(units);
    let style: MotdStyle = { ...inherited };
    let current = "";
    let currentStyle = style;
    const end = () => {
      if (current !== "")
        this.segments.push({ id: this.segments.length, text: current, ...currentStyle });
      current = "";
    };
    for (let i = 0; i < characters.length && this.chars < MAX_OUTPUT_CHARS; i++) {
      const character = characters[i]!;
      if (character === "§" && i + 1 < characters.length) {
        end();
        const code = characters[i + 1]!.toLowerCase();
        i += 1;
        const color = BY_CODE.get(code);
        if (color) style = { color };
        else if (code === "r") style = {};
        else if (code === "l") style = { ...style, bold: true };
        else if (code === "o") style = { ...style, italic: true };
        else if (code === "n") style = { ...style, underlined: true };
        else if (code === "m") style = { ...style, strikethrough: true };
        else if (code === "x") {
          const digits = hexRun(characters, i + 1);
          if (digits) {
            style = { color: `#${digits}` };
            i += 12;
          }
        }
        currentStyle = style;
        continue;
      }
      const point = character.codePointAt(0)!;
      if ((point < 0x20 && character !== "\n" && character !== "\t") || point === 0x7f) continue;
      if (current === "") currentStyle = style;
      current += character;
      this.chars += 1;
    }
    end();
  }
}

/** Six "§"-digit pairs starting at `from`, as the six digits, or undefined. */
function hexRun(characters: string[], from: number): string | undefined {
  let digits = "";
  for (let pair = 0; pair < 6; pair++) {
    const marker = characters[from + pair * 2];
    const digit = characters[from + pair * 2 + 1];
    if (marker !== "§" || digit === undefined || !HEX_DIGIT.test(digit)) return undefined;
    digits += digit;
  }
  return digits;
}

export function parseMotd(description: unknown): MotdSegment[] {
  if (description == null) return [];
  const parser = new Parser();
  parser.node(description, {}, 0);
  return parser.segments;
}
