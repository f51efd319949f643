// The mission guide's dialogs: "where to get it" for a resource and the research path to a research.
// Any page opens them through useGuide(); they stack (help → path → help ...) in one dialog with a
// Back button, and Escape closes the top one. "#research_path/<id>" opens a path by address.
import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import { pathFromHash } from './tips';
import { Dialog } from '../../components/dialog';
import { GuideContext, type Guide, type HelpRequest, type PathRequest } from './context';
import { ResourceHelpView } from './resource-help';
import { ResearchPathView } from './research-path';

type Entry = ({ kind: 'help' } & HelpRequest) | ({ kind: 'path' } & PathRequest);

// Read before the shell rewrites the address to the open tab.
const START_HASH = typeof location === 'undefined' ? '' : location.hash;

export function GuideProvider({ children }: { children: ComponentChildren }) {
  const [stack, setStack] = useState<(Entry & { key: number })[]>(() => {
    const id = pathFromHash(START_HASH);
    return id === null ? [] : [{ kind: 'path', id, key: 1 }];
  });
  const push = useCallback((e: Entry) => setStack((s) => [...s, { ...e, key: (s[s.length - 1]?.key ?? 0) + 1 }]), []);
  const pop = useCallback(() => setStack((s) => s.slice(0, -1)), []);
  const closeAll = useCallback(() => setStack([]), []);

  useEffect(() => {
    const onHash = (e: HashChangeEvent) => {
      const id = pathFromHash(location.hash);
      if (id === null) return;
      // The link's entry is taken back out, so the address is the page underneath again and Back
      // doesn't step onto the same page twice.
      if (new URL(e.oldURL).hash) history.back();
      else history.replaceState(null, '', '#');
      setStack([{ kind: 'path', id, key: 1 }]);
    };
    window.addEventListener('hashchange', onHash);
    return () => window.removeEventListener('hashchange', onHash);
  }, []);

  const guide = useMemo<Guide>(
    () => ({ openHelp: (r) => push({ kind: 'help', ...r }), openPath: (r) => push({ kind: 'path', ...r }) }),
    [push],
  );

  const top = stack[stack.length - 1];
  const back = stack.length > 1 ? pop : null;
  return (
    <GuideContext.Provider value={guide}>
      {children}
      {top ? (
        <Dialog label={top.kind === 'help' ? 'Where to get it' : 'Research path'} onClose={pop} testId="guide-dialog">
          {stack.map((e) => (
            // Lower entries stay mounted (and keep their answer) while hidden, so Back is instant.
            <div key={e.key} class="guide-entry" hidden={e !== top} data-guide={e.kind}>
              {e.kind === 'help' ? (
                <ResourceHelpView req={e} onBack={back} onClose={closeAll} active={e === top} />
              ) : (
                <ResearchPathView req={e} onBack={back} onClose={closeAll} active={e === top} />
              )}
            </div>
          ))}
        </Dialog>
      ) : null}
    </GuideContext.Provider>
  );
}
