// The views around the list: the Artifact Gallery with its buffs and next upgrade, and the artifact
// currencies; the mastery artifacts with their tiers; the upgrades that give the most power for the
// shards still missing; and what to spend each artifact token on.
import { useState } from 'preact/hooks';
import { Badge } from '../../components/badge';
import { Table, type Column } from '../../components/table';
import { formatDuration, formatNumber } from '../../lib/format';
import { Amount, ArtifactLink, CostList, plural, Requirements } from './parts';
import { aboutText, type Candidate, type ChoiceToken, type Currency, type Gallery, type Mastery, type RandomToken, type Token } from './types';

export function GalleryCard({ gallery }: { gallery: Gallery }) {
  const next = gallery.next;
  return (
    <section class="af-card panel" data-testid="artifact-gallery" aria-labelledby="af-gallery-title">
      <header class="af-card-head">
        <h3 class="af-card-title" id="af-gallery-title">
          Artifact Gallery
        </h3>
        <span class="num" data-gallery-level>
          {gallery.level ? `Level ${gallery.level} of ${gallery.max}` : gallery.max ? `Not built · ${gallery.max} levels` : 'Not built'}
        </span>
      </header>
      {gallery.buffs.length ? (
        <div class="af-scroll" tabIndex={0} role="region" aria-label="Gallery buffs">
          <table class="af-grid" data-testid="gallery-buffs">
            <thead>
              <tr>
                <th scope="col">Buff</th>
                <th scope="col">Now</th>
                <th scope="col">{next ? `Level ${next.level}` : 'Next'}</th>
                <th scope="col">Top level</th>
              </tr>
            </thead>
            <tbody>
              {gallery.buffs.map((b, i) => (
                <tr key={i} data-buff={b.name}>
                  <td>
                    {b.name}
                    {b.about ? <div class="muted af-small">{aboutText(b.about, b.now)}</div> : null}
                  </td>
                  <td class="num">{b.now}</td>
                  <td class="num">{b.next ?? <span class="muted">—</span>}</td>
                  <td class="num">{b.max ?? <span class="muted">—</span>}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      ) : (
        <p class="muted">The game data lists no buffs for the gallery.</p>
      )}
      {next ? (
        <div class="af-gallery-next" data-gallery-next={next.level}>
          <h4>
            Upgrade to level {next.level}{' '}
            {next.affordable ? <Badge status="green">Affordable now</Badge> : <Badge status="yellow">Not yet</Badge>}
          </h4>
          <p class="muted num">{next.seconds ? `${formatDuration(next.seconds)} to build` : 'No build time'}</p>
          <Requirements list={next.reqs} />
          <CostList costs={next.costs} />
        </div>
      ) : gallery.max ? (
        <p>
          <Badge status="done">Top level</Badge> The gallery is at its highest level.
        </p>
      ) : null}
    </section>
  );
}

export function Currencies({ currencies }: { currencies: Currency[] }) {
  return (
    <section class="af-card panel" data-testid="artifact-currencies" aria-labelledby="af-currencies-title">
      <h3 class="af-card-title" id="af-currencies-title">
        Artifact currencies
      </h3>
      {currencies.length ? (
        <table class="af-grid">
          <thead>
            <tr>
              <th scope="col">Currency</th>
              <th scope="col">Have</th>
              <th scope="col">What it is for</th>
            </tr>
          </thead>
          <tbody>
            {currencies.map((c) => (
              <tr key={c.id} data-currency={c.id} class={c.have ? undefined : 'is-none'}>
                <td>{c.name}</td>
                <td class="num">
                  <Amount n={c.have} />
                </td>
                <td class="muted">{c.what}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ) : (
        <p class="muted">The game data lists none of the artifact currencies.</p>
      )}
    </section>
  );
}

/** "Artifacts at level 10+" sorts by its number; the view sends the counts in that order. */
export function MasteryView({ mastery, onOpen }: { mastery: Mastery; onOpen: (id: number) => void }) {
  const steps = Object.entries(mastery.counts);
  if (!mastery.artifacts.length)
    return (
      <p class="muted" data-testid="mastery-none">
        The game data has no mastery artifacts.
      </p>
    );
  return (
    <div class="af-mastery" data-testid="artifact-mastery">
      {steps.length ? (
        <ul class="af-steps-count" aria-label="Your artifacts per mastery step">
          {steps.map(([name, n]) => (
            <li key={name} data-step={name}>
              {name}: <strong class="num">{formatNumber(n)}</strong>
            </li>
          ))}
        </ul>
      ) : null}
      <div class="af-cards">
        {mastery.artifacts.map((m) => (
          <section class="af-card panel" data-mastery={m.id} key={m.id}>
            <header class="af-card-head">
              <h3 class="af-card-title">
                <ArtifactLink id={m.id} name={m.name} onOpen={onOpen} />
              </h3>
              <span class="num muted">
                {m.level} / {m.max}
              </span>
            </header>
            {m.shard.id !== null ? (
              <p class="muted af-small num">
                {m.shard.name}: {formatNumber(m.shard.have)}
              </p>
            ) : null}
            <ol class="af-tiers">
              {m.tiers.map((t) => (
                <li key={t.tier} data-tier={t.tier} class={t.done ? 'is-done' : t.met ? 'is-open' : 'is-closed'}>
                  <span class="af-tier-head">
                    <span class="af-tier-n num">Tier {t.tier}</span>
                    {t.done ? <Badge status="done">Done</Badge> : t.met ? <Badge status="green">Open</Badge> : <Badge status="locked">Gated</Badge>}
                    <span class="muted num">{plural(t.shards, 'shard', 'shards')}</span>
                  </span>
                  {t.done ? null : <Requirements list={t.reqs} label={`Needs for tier ${t.tier}`} />}
                </li>
              ))}
            </ol>
          </section>
        ))}
      </div>
    </div>
  );
}

const perWord = (v: number | null) => (v === null ? '—' : formatNumber(v));

const CANDIDATE_COLUMNS: Column<Candidate>[] = [
  {
    key: 'name',
    label: 'Artifact',
    value: (c) => `${c.name}\u0001${c.rarity}\u0001${c.kind}`,
    render: (c) => (
      <span>
        <span class="af-name">{c.name}</span>
        <span class="muted af-small">
          {' '}
          {c.rarity} · {c.kind}
          {c.combat ? ' · combat' : ''}
        </span>
      </span>
    ),
  },
  {
    key: 'action',
    label: 'Step',
    filterable: false,
    value: (c) => c.level,
    render: (c) => (c.action === 'Restore' ? 'Restore' : `Level ${c.level}`),
  },
  { key: 'power', label: 'Power', align: 'right', filterable: false, value: (c) => c.power, render: (c) => `+${formatNumber(c.power)}` },
  { key: 'shards', label: 'Shards', align: 'right', filterable: false, value: (c) => c.shards || null, render: (c) => (c.shards ? formatNumber(c.shards) : '—') },
  { key: 'per_shard', label: 'Per shard', align: 'right', filterable: false, value: (c) => c.per_shard, render: (c) => perWord(c.per_shard) },
  {
    key: 'short',
    label: 'Still missing',
    align: 'right',
    filterable: false,
    value: (c) => c.short,
    render: (c) => (c.ready ? <Badge status="green">Ready</Badge> : <Amount n={c.short} />),
  },
  {
    key: 'others',
    label: 'Also short of',
    sortable: false,
    filterable: false,
    value: (c) => c.others.join(', ') || null,
    render: (c) => (c.others.length ? c.others.join(', ') : <span class="muted">—</span>),
  },
];

export function BestPower({ list, selected, onOpen }: { list: Candidate[]; selected: number | null; onOpen: (id: number) => void }) {
  return (
    <section class="af-best" data-testid="artifact-best" aria-label="Best power for the shards">
      <p class="muted">
        The next level of each artifact you can work on, the ready ones first, then by power for what is still missing. “Per shard” is power for each of
        the artifact's own shards that level takes.
      </p>
      <div class="af-table">
        <Table
          rows={list}
          columns={CANDIDATE_COLUMNS}
          rowKey={(c) => c.id}
          label="upgrade candidates"
          filterPlaceholder="Filter by name, rarity or kind"
          onRowClick={(c) => onOpen(c.id)}
          selectedKey={selected}
          emptyText="No artifact you can work on adds power at its next level."
        />
      </div>
    </section>
  );
}

const isRandom = (t: Token): t is RandomToken => t.random === true;

function TargetList({ targets, combat, onOpen }: { targets: Candidate[]; combat: boolean; onOpen: (id: number) => void }) {
  if (!targets.length)
    return <p class="muted">{combat ? 'No combat artifact you can work on fits this token now.' : 'No artifact you can work on fits this token now.'}</p>;
  return (
    <ol class="af-targets">
      {targets.map((c) => (
        <li key={c.id} data-target={c.id}>
          <ArtifactLink id={c.id} name={c.name} onOpen={onOpen} />{' '}
          <span class="muted num">
            {c.action === 'Restore' ? 'restore' : `level ${c.level}`} · +{formatNumber(c.power)} power
            {c.shards ? ` · ${plural(c.shards, 'shard', 'shards')}` : ''}
            {c.short ? ` · short ${formatNumber(c.short)}` : ''}
          </span>
        </li>
      ))}
    </ol>
  );
}

export function TokenPlan({ tokens, onOpen }: { tokens: Token[]; onOpen: (id: number) => void }) {
  const [combat, setCombat] = useState(false);
  if (!tokens.length)
    return (
      <p class="muted" data-testid="tokens-none">
        The game data lists none of the artifact tokens.
      </p>
    );
  return (
    <div class="af-tokens" data-testid="artifact-tokens">
      <div class="af-toolbar">
        <button type="button" role="switch" class="switch" aria-checked={combat} data-combat onClick={() => setCombat(!combat)}>
          <span class="switch-track" aria-hidden="true">
            <span class="switch-thumb" />
          </span>
          <span>Combat artifacts only</span>
        </button>
      </div>
      <div class="af-cards">
        {tokens.map((t) => (
          <section class="af-card panel" data-token={t.id} key={t.id}>
            <header class="af-card-head">
              <h3 class="af-card-title">{t.name}</h3>
              <span class="num" title={formatNumber(t.have)}>
                have <Amount n={t.have} />
              </span>
            </header>
            <p class="af-how" data-how>
              {isRandom(t) ? (combat ? t.how_combat : t.how) : t.how}
            </p>
            {isRandom(t) ? null : (
              <>
                <h4>{combat ? 'Best combat picks' : 'Best picks'}</h4>
                <TargetList targets={combat ? (t as ChoiceToken).combat_targets : (t as ChoiceToken).targets} combat={combat} onOpen={onOpen} />
              </>
            )}
          </section>
        ))}
      </div>
    </div>
  );
}
