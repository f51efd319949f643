// Lets the Settings page preview a theme or logo before it is saved, tell the
// shell about newly saved preferences, and ask the open views to refetch.
import { createContext } from 'preact';
import type { LogoName, Prefs, Theme } from './prefs';

export interface PreviewApi {
  preview: (p: { theme?: Theme | null; logo?: LogoName | null }) => void;
  refreshViews: () => void;
  prefsSaved: (p: Prefs) => void;
}

export const PreviewContext = createContext<PreviewApi>({
  preview: () => {},
  refreshViews: () => {},
  prefsSaved: () => {},
});
