// "Where to get it": the account's own standing with a resource, then every known source (mines,
// hostiles, missions, conversions, research), a note and a link, and the research path when there is one.
import { Badge } from '../../components/badge';
import { EmptyState, ErrorState, Skeleton } from '../../components/states';
import { GuideHead } from './head';
import { useGuide, type GuideViewProps, type HelpRequest } from './context';
import { InfoIcon, SearchIcon } from '../../components/icons';
import { formatDays, formatNumber, formatShort } from '../../lib/format';
import { useApi } from '../../lib/hooks';
import { resourceHelpPath, splitTips, ownLineTones, TIP_WORD, type Tip } from './tips';
import { isPath, type ResearchPath, type ResourceHelp } from './types';

const TONE_WORD = { green: 'Enough', yellow: 'Short', info: 'Yours' } as const;

function TipItem({ tip }: { tip: Tip }) {
  return (
    <li class={`guide-tip guide-tip-${tip.kind}`} data-tip-kind={tip.kind}>
      <span class="guide-tip-kind">{TIP_WORD[tip.kind]}</span>
      <div class="guide-tip-text">
        {tip.input ? <span class="guide-tip-input">{tip.input}: </span> : null}
        {tip.kind === 'boost' && tip.items.length ? (
          <>
            Best things you own for this:
            <ul class="guide-boosts">
              {tip.items.map((b, i) => (
                <li key={i}>{b}</li>
              ))}
            </ul>
          </>
        ) : (
          tip.text
        )}
      </div>
    </li>
  );
}

/** A research path in brief, with the way into the full view. */
export function PathSummary({ path }: { path: ResearchPath }) {
  const guide = useGuide();
  const targetId = path.steps.length ? path.steps[path.steps.length - 1].id : null;
  return (
    <section class="guide-section guide-path-summary panel-inset" data-testid="help-path">
      <h3>Research path</h3>
      <p>
        <strong>{path.target}</strong>: {formatNumber(path.steps.length)} {path.steps.length === 1 ? 'step' : 'steps'},{' '}
        {formatDays(path.days)} of research
        {path.short.length ? `, short on ${path.short.map((s) => s.name).join(', ')}` : ', nothing short'}.
      </p>
      {guide ? (
        <button type="button" class="btn btn-small" data-open-path onClick={() => guide.openPath({ id: targetId, data: path })}>
          Open the research path
        </button>
      ) : null}
    </section>
  );
}

export function ResourceHelpView({ req, onBack, onClose, active }: GuideViewProps<HelpRequest>) {
  const { data, error, loading, reload } = useApi<ResourceHelp>(resourceHelpPath(req.id, req.need));
  const name = data?.name || req.name || 'this resource';
  const need = req.need ?? null;
  const { own, rest } = splitTips(Array.isArray(data?.tips) ? data.tips : []);
  const tones = ownLineTones(own);
  const conversion = rest.filter((t) => t.kind === 'other');
  const sources = rest.filter((t) => t.kind !== 'other');
  const path = data && isPath(data.path) ? data.path : null;
  const nothing = data && !own.length && !rest.length && !data.note && !path;

  return (
    <div class="guide-view" data-testid="resource-help" data-resource-id={req.id}>
      <GuideHead
        title={`Where to get ${name}`}
        subtitle={need !== null ? <span title={formatNumber(need)}>Need {formatShort(need)} for this</span> : null}
        onBack={onBack}
        onClose={onClose}
        active={active}
      />
      <div class="panel-body guide-body">
        {error && !data ? (
          <ErrorState
            error={error.status === 404 ? { ...error, message: `The game data has no resource with id ${req.id}.` } : error}
            onRetry={error.status === 404 ? undefined : reload}
          />
        ) : loading || !data ? (
          <Skeleton rows={5} />
        ) : nothing ? (
          <EmptyState icon={<SearchIcon size={22} />} title="No known source" testId="help-empty">
            <p>Neither the game data nor the guide says where {name} comes from. In game, tap the item to see its sources.</p>
          </EmptyState>
        ) : (
          <>
            {own.map((line, i) => {
              const tone = tones[i];
              return (
                <p key={i} class={`guide-status guide-status-${tone}`} role="status" data-own-line>
                  <Badge status={tone}>{TONE_WORD[tone]}</Badge>
                  <span>{line}</span>
                </p>
              );
            })}
            {conversion.map((t, i) => (
              <p key={i} class="guide-lead" data-tip-kind="other">
                {t.text}
              </p>
            ))}
            {sources.length ? (
              <section class="guide-section">
                <h3>Where it comes from</h3>
                <ul class="guide-tips">
                  {sources.map((t, i) => (
                    <TipItem key={i} tip={t} />
                  ))}
                </ul>
              </section>
            ) : null}
            {data.note ? (
              <p class="guide-note" data-testid="help-note">
                <InfoIcon size={15} />
                <span>{data.note}</span>
              </p>
            ) : null}
            {data.source ? (
              <p>
                <a class="guide-source" href={data.source} target="_blank" rel="noopener noreferrer" data-testid="help-source">
                  More on the game's official site ↗
                </a>
              </p>
            ) : null}
            {path ? <PathSummary path={path} /> : null}
          </>
        )}
      </div>
    </div>
  );
}
