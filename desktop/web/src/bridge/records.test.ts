// @vitest-environment node
// The interface's record types against the member list that the native records are also
// checked against: each listed type has exactly the listed members. In an answer, a member
// that the native side may send as null or leave out ("name?" in the list) is optional or
// nullable here; in an argument, a member that the native side needs is always sent.
import { readFileSync } from "node:fs";
import ts from "typescript";
import members from "./members.json";

interface Member {
  name: string;
  mayBeMissing: boolean;
}

function declaredMembers(): Map<string, Member[]> {
  const path = new URL("./records.ts", import.meta.url);
  const source = ts.createSourceFile(
    "records.ts",
    readFileSync(path, "utf8"),
    ts.ScriptTarget.Latest,
    true,
  );
  const interfaces = new Map<string, ts.InterfaceDeclaration>();
  source.forEachChild((node) => {
    if (ts.isInterfaceDeclaration(node)) interfaces.set(node.name.text, node);
  });
  const membersOf = (name: string): Member[] => {
    const declaration = interfaces.get(name);
    if (!declaration) return [];
    const inherited = (declaration.heritageClauses ?? []).flatMap((clause) =>
      clause.types.flatMap((type) => membersOf(type.expression.getText(source))),
    );
    const own = declaration.members.flatMap((member): Member[] => {
      if (!ts.isPropertySignature(member)) return [];
      const nullable =
        member.type !== undefined &&
        ts.isUnionTypeNode(member.type) &&
        member.type.types.some(
          (type) => ts.isLiteralTypeNode(type) && type.literal.kind === ts.SyntaxKind.NullKeyword,
        );
      const unknown = member.type?.kind === ts.SyntaxKind.UnknownKeyword;
      return [
        {
          name: member.name.getText(source),
          mayBeMissing: member.questionToken !== undefined || nullable || unknown,
        },
      ];
    });
    return [...inherited, ...own];
  };
  return new Map([...interfaces.keys()].map((name) => [name, membersOf(name)]));
}

const bare = (name: string) => name.replace(/\?$/, "");
const sorted = (names: string[]) => [...names].sort();

describe("bridge records", () => {
  const declared = declaredMembers();
  const membersOf = (type: string) => declared.get(type) ?? [];

  it.each(Object.entries(members.answers))(
    "%s reads what the native side sends",
    (type, listed) => {
      const found = membersOf(type);
      expect(sorted(found.map((member) => member.name))).toEqual(sorted(listed.map(bare)));
      const strict = found.filter((member) => !member.mayBeMissing).map((member) => member.name);
      const missable = listed.filter((name) => name.endsWith("?")).map(bare);
      expect(missable.filter((name) => strict.includes(name))).toEqual([]);
    },
  );

  it.each(Object.entries(members.arguments))(
    "%s sends what the native side needs",
    (type, listed) => {
      const found = membersOf(type);
      expect(sorted(found.map((member) => member.name))).toEqual(sorted(listed.map(bare)));
      const loose = found.filter((member) => member.mayBeMissing).map((member) => member.name);
      const required = listed.filter((name) => !name.endsWith("?"));
      expect(required.filter((name) => loose.includes(name))).toEqual([]);
    },
  );
});
