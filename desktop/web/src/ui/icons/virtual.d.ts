declare module "virtual:action-icons" {
  const drawings: Record<string, { markup: string; filled: boolean }>;
  export default drawings;
}
