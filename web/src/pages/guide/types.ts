// The shapes of /api/resource_help and /api/research_path.

export interface PathCost {
  name: string;
  rid: number;
  need: number;
  have: number;
}

export interface PathStep {
  id: number;
  name: string;
  days: number;
  costs: PathCost[];
  blocked_by: string[];
}

export interface PathShort {
  name: string;
  need: number;
  have: number;
  /** The first line of the resource's help; absent when no help was asked for, null when there is none. */
  how?: string | null;
}

export interface ResearchPath {
  target: string;
  steps: PathStep[];
  days: number;
  short: PathShort[];
}

export interface ResourceHelp {
  id: number;
  name: string;
  tips: string[];
  note?: string;
  source?: string;
  path?: ResearchPath;
}

/** A research path answer is `{}` when no research matches. */
export const isPath = (p: unknown): p is ResearchPath =>
  !!p && typeof p === 'object' && typeof (p as ResearchPath).target === 'string' && Array.isArray((p as ResearchPath).steps);
