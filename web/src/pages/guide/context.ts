// How pages open the mission guide's dialogs (see index.tsx).
import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { ResearchPath } from './types';

export interface HelpRequest {
  id: number;
  need?: number | null;
  /** Shown until the answer names the resource. */
  name?: string;
}

export interface PathRequest {
  /** The research to fetch (with help on shortfalls). */
  id?: number | null;
  /** A path already in hand, shown at once (and alone when there is no id). */
  data?: ResearchPath | null;
}

/** What each dialog view gets: its request, Back (when something lies underneath), Close, and whether it is on top. */
export interface GuideViewProps<Request> {
  req: Request;
  onBack: (() => void) | null;
  onClose: () => void;
  active: boolean;
}

export interface Guide {
  openHelp: (req: HelpRequest) => void;
  openPath: (req: PathRequest) => void;
}

export const GuideContext = createContext<Guide | null>(null);

/** Null outside the provider: callers then leave their guide buttons out. */
export const useGuide = () => useContext(GuideContext);
