// The Artifacts page. It opens on the answer (how many artifacts can be restored or upgraded now and
// the best power for the shards), the account's totals, then the list of every artifact; "Gallery"
// shows the Artifact Gallery and the artifact currencies, "Mastery" the mastery tiers, "Best power"
// the upgrades ranked by power, and "Token plan" what to spend each token on. An artifact opens in the
// detail panel from any of them.
import { DatabaseIcon } from '../../components/icons';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { formatNumber } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { useOpenDetail } from '../../lib/route';
import { ArtifactPanel } from './detail';
import { ArtifactList } from './list';
import { plural } from './parts';
import { BestPower, Currencies, GalleryCard, MasteryView, TokenPlan } from './plans';
import type { ArtifactsView, Summary, Tally } from './types';

type View = 'list' | 'gallery' | 'mastery' | 'power' | 'tokens';

const VIEWS: { id: View; label: string }[] = [
  { id: 'list', label: 'Artifacts' },
  { id: 'gallery', label: 'Gallery' },
  { id: 'mastery', label: 'Mastery' },
  { id: 'power', label: 'Best power' },
  { id: 'tokens', label: 'Token plan' },
];

const hrefOf = (v: View) => (v === 'list' ? '#/artifacts' : `#/artifacts/${v}`);

/** "restored", "upgraded" or both, from what the ready artifacts' next steps are. */
function readyVerb(data: ArtifactsView): string {
  const actions = new Set(data.artifacts.filter((a) => a.released && a.state === 'ready' && a.next).map((a) => a.next!.action));
  if (actions.size === 1 && actions.has('Restore')) return 'restored';
  if (actions.size === 2) return 'restored or upgraded';
  return 'upgraded';
}

export function answer(data: ArtifactsView): string {
  const s = data.summary;
  if (!s.total) return 'The game data lists no released artifacts';
  const parts: string[] = [];
  if (!s.owned) parts.push('No artifact restored yet');
  if (s.ready) parts.push(`${plural(s.ready, 'artifact', 'artifacts')} can be ${readyVerb(data)} now`);
  else if (s.owned) parts.push(s.maxed === s.total ? 'Every artifact is at its top level' : 'No artifact can be upgraded yet');
  const best = data.best_power.find((c) => c.per_shard !== null);
  if (best) parts.push(`best power per shard: ${best.name} (+${formatNumber(best.power)} for ${plural(best.shards, 'shard', 'shards')})`);
  return parts.join(' · ');
}

function facts(data: ArtifactsView): string {
  const parts = [`Operations ${data.ops}`];
  parts.push(data.gallery.level ? `Artifact Gallery level ${data.gallery.level} of ${data.gallery.max}` : 'Artifact Gallery not built');
  const unreleased = data.summary.unreleased;
  if (unreleased) parts.push(`${plural(unreleased, 'artifact', 'artifacts')} not released yet, left out of the totals`);
  return parts.join(' · ');
}

function Meter({ have, total }: { have: number; total: number }) {
  const share = total > 0 ? Math.min(1, have / total) : 0;
  return (
    <span class="af-meter" aria-hidden="true">
      <span style={{ width: `${Math.round(share * 100)}%` }} />
    </span>
  );
}

function TallyList({ title, tallies }: { title: string; tallies: Record<string, Tally> }) {
  const entries = Object.entries(tallies);
  if (!entries.length) return null;
  return (
    <div class="af-tally" data-tally={title}>
      <h3 class="af-fig-label">{title}</h3>
      <ul>
        {entries.map(([name, t]) => (
          <li key={name} data-name={name}>
            <span class="af-tally-name">{name}</span>
            <Meter have={t.owned} total={t.total} />
            <span class="num">
              {formatNumber(t.owned)} <span class="muted">/ {formatNumber(t.total)}</span>
            </span>
          </li>
        ))}
      </ul>
    </div>
  );
}

function Figures({ s }: { s: Summary }) {
  const figs: { key: string; label: string; value: string; of?: number; have?: number }[] = [
    { key: 'owned', label: 'Restored', value: formatNumber(s.owned), have: s.owned, of: s.total },
    { key: 'levels', label: 'Levels', value: formatNumber(s.levels), have: s.levels, of: s.max_levels },
    { key: 'ready', label: 'Ready now', value: formatNumber(s.ready) },
    { key: 'maxed', label: 'At top level', value: formatNumber(s.maxed) },
    { key: 'power', label: 'Power', value: formatNumber(s.power) },
  ];
  return (
    <section class="af-summary" data-testid="artifacts-summary" aria-label="Totals">
      <dl class="af-figs">
        {figs.map((f) => (
          <div class="af-fig" data-fig={f.key} key={f.key}>
            <dt class="af-fig-label">{f.label}</dt>
            <dd class="af-fig-value num">
              {f.value}
              {f.of !== undefined ? <span class="muted af-fig-of"> / {formatNumber(f.of)}</span> : null}
              {f.of !== undefined ? <Meter have={f.have ?? 0} total={f.of} /> : null}
            </dd>
          </div>
        ))}
      </dl>
      <TallyList title="By rarity" tallies={s.by_rarity} />
      <TallyList title="By kind" tallies={s.by_kind} />
    </section>
  );
}

/** `section` picks the view: none for the list, or "gallery", "mastery", "power", "tokens". */
export function ArtifactsPage({ section }: { section: string | null }) {
  const { data, error, loading, reload } = useApi<ArtifactsView>('/api/artifacts');
  const [selected, open, close] = useOpenDetail();
  const view: View = VIEWS.some((v) => v.id === section) ? (section as View) : 'list';

  if (loading && !data)
    return (
      <div class="artifacts-page">
        <Skeleton rows={10} />
      </div>
    );
  if (error && !data)
    return (
      <div class="artifacts-page">
        <ErrorState error={error} onRetry={reload} />
      </div>
    );
  if (!data) return null;
  if (!data.artifacts.length)
    return (
      <div class="artifacts-page">
        <EmptyState icon={<DatabaseIcon size={22} />} title="The game data lists no artifacts" testId="artifacts-empty">
          <p>Refresh the game data in Settings; its artifacts show here with your levels and shards.</p>
        </EmptyState>
      </div>
    );

  return (
    <div class={`artifacts-page af-view-${view}`}>
      <header class="ms-answer af-answer">
        <h2 data-testid="artifacts-answer">{answer(data)}</h2>
        <p class="muted" data-testid="artifacts-facts">
          {facts(data)}
        </p>
      </header>
      <Figures s={data.summary} />
      <nav class="ms-views af-views" aria-label="Artifacts views">
        {VIEWS.map((v) => (
          <a href={hrefOf(v.id)} class={`ms-view${view === v.id ? ' is-on' : ''}`} aria-current={view === v.id ? 'page' : undefined}>
            {v.label}
          </a>
        ))}
      </nav>
      {view === 'gallery' ? (
        <div class="af-cards af-gallery-view">
          <GalleryCard gallery={data.gallery} />
          <Currencies currencies={data.currencies} />
        </div>
      ) : view === 'mastery' ? (
        <MasteryView mastery={data.mastery} onOpen={open} />
      ) : view === 'power' ? (
        <BestPower list={data.best_power} selected={selected} onOpen={open} />
      ) : view === 'tokens' ? (
        <TokenPlan tokens={data.token_plan} onOpen={open} />
      ) : (
        <ArtifactList data={data} selected={selected} onOpen={open} />
      )}
      {selected !== null ? <ArtifactPanel id={selected} row={data.artifacts.find((a) => a.id === selected) ?? null} onClose={close} /> : null}
    </div>
  );
}
