// The Officers page. It opens on the answer (who can be promoted or recruited now), then the roster of
// every officer; "Suggestions" names officers for each activity, "Crews" compares the community's crews
// with yours, and "Credit plan" says how to spend the credits only promotions take. An officer opens in
// the detail panel from any of them.
import { DatabaseIcon } from '../../components/icons';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { useOpenDetail } from '../../lib/route';
import { OfficerPanel } from './detail';
import { Credits, Crews, Suggestions } from './plans';
import { Roster } from './roster';
import type { OfficersView } from './types';

type View = 'roster' | 'suggestions' | 'crews' | 'credits';

const VIEWS: { id: View; label: string }[] = [
  { id: 'roster', label: 'Roster' },
  { id: 'suggestions', label: 'Suggestions' },
  { id: 'crews', label: 'Crews' },
  { id: 'credits', label: 'Credit plan' },
];

const hrefOf = (v: View) => (v === 'roster' ? '#/officers' : `#/officers/${v}`);

/** Owned officers whose next rank has everything it needs. */
export const promotableNow = (data: OfficersView) => data.officers.reduce((n, o) => n + (o.owned && o.promote_ready ? 1 : 0), 0);

function answer(data: OfficersView): string {
  if (!data.counts.owned) return 'Sync the game to see your officers';
  const promote = promotableNow(data);
  const recruit = data.counts.recruit_ready;
  const parts: string[] = [];
  if (promote) parts.push(`${formatNumber(promote)} ${promote === 1 ? 'officer can' : 'officers can'} be promoted now`);
  if (recruit) parts.push(`${formatNumber(recruit)} ready to recruit`);
  return parts.length ? parts.join(' · ') : 'No officer can be promoted yet';
}

function facts(data: OfficersView): string {
  const c = data.counts;
  if (!c.owned) return `None of the ${formatNumber(c.total)} officers in the game data is on your account yet: the roster lists them all with the missions that give their shards.`;
  const parts = [`${formatNumber(c.owned)} owned of ${formatNumber(c.total)}`, `${formatNumber(c.collecting)} collecting shards`];
  const waiting = c.shards_ready - promotableNow(data);
  if (waiting > 0) parts.push(`${formatNumber(waiting)} ${waiting === 1 ? 'has the shards but waits' : 'have the shards but wait'} on level or resources`);
  return parts.join(' · ');
}

/** `section` picks the view: none for the roster, or "suggestions", "crews", "credits". */
export function OfficersPage({ section }: { section: string | null }) {
  const { data, error, loading, reload } = useApi<OfficersView>('/api/officers');
  const [selected, open, close] = useOpenDetail();
  const view: View = VIEWS.some((v) => v.id === section) ? (section as View) : 'roster';

  if (loading && !data) return <div class="officers-page"><Skeleton rows={10} /></div>;
  if (error && !data)
    return (
      <div class="officers-page">
        <ErrorState error={error} onRetry={reload} />
      </div>
    );
  if (!data) return null;
  if (!data.officers.length)
    return (
      <div class="officers-page">
        <EmptyState icon={<DatabaseIcon size={22} />} title="The game data lists no officers" testId="officers-empty">
          <p>Refresh the game data in Settings; its officers show here with your ranks and shards.</p>
        </EmptyState>
      </div>
    );

  return (
    <div class={`officers-page of-view-${view}`}>
      <header class="ms-answer of-answer">
        <h2 data-testid="officers-answer">{answer(data)}</h2>
        <p class="muted" data-testid="officers-facts">
          {facts(data)}
        </p>
      </header>
      <nav class="ms-views" aria-label="Officers views">
        {VIEWS.map((v) => (
          <a href={hrefOf(v.id)} class={`ms-view${view === v.id ? ' is-on' : ''}`} aria-current={view === v.id ? 'page' : undefined}>
            {v.label}
          </a>
        ))}
      </nav>
      {view === 'suggestions' ? (
        <Suggestions suggestions={data.suggestions} onOpen={open} />
      ) : view === 'crews' ? (
        <Crews crews={data.crews} onOpen={open} />
      ) : view === 'credits' ? (
        <Credits credits={data.credits} onOpen={open} />
      ) : (
        <Roster data={data} selected={selected} onOpen={open} />
      )}
      {selected !== null ? <OfficerPanel id={selected} data={data} onClose={close} /> : null}
    </div>
  );
}
