// The new-instance dialog as the first page holds it: its script is fetched when it first opens.
import { lazyDialog } from "../../ui/lazyDialog";

export const CreateInstanceDialog = lazyDialog(() =>
  import("./CreateInstanceDialog").then((module) => module.CreateInstanceDialog),
);
