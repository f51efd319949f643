// Honest states: loading, empty, missing data and errors, always in words.
import type { ComponentChildren } from 'preact';
import type { ApiError } from '../lib/api';
import { isCatalogMissing } from '../lib/api';
import { DatabaseIcon, SparkIcon, WarnIcon } from './icons';

export function Skeleton({ rows = 6 }: { rows?: number }) {
  return (
    <div class="skeleton" role="status" aria-busy="true" aria-label="Loading">
      {Array.from({ length: rows }, (_, i) => (
        <div class="skeleton-row" style={{ width: `${92 - ((i * 17) % 30)}%` }} />
      ))}
    </div>
  );
}

export function EmptyState({
  icon,
  title,
  children,
  action,
  testId,
}: {
  icon?: ComponentChildren;
  title: string;
  children?: ComponentChildren;
  action?: ComponentChildren;
  testId?: string;
}) {
  return (
    <div class="empty-state" data-testid={testId}>
      <div class="empty-icon">{icon ?? <SparkIcon size={22} />}</div>
      <h2 class="empty-title">{title}</h2>
      {children ? <div class="empty-body">{children}</div> : null}
      {action ? <div class="empty-action">{action}</div> : null}
    </div>
  );
}

export function NoGameData() {
  return (
    <EmptyState
      testId="no-game-data"
      icon={<DatabaseIcon size={22} />}
      title="No game data yet"
      action={
        <a class="btn btn-primary" href="#/settings/refresh">
          Go to Settings → Refresh game data
        </a>
      }
    >
      <p>
        Quenlow needs the game's catalog (missions, systems, ships, officers) before it can show this page. Open
        Settings and choose <strong>Refresh game data</strong>; the download takes a minute or two.
      </p>
    </EmptyState>
  );
}

export function ErrorState({ error, onRetry }: { error: ApiError; onRetry?: () => void }) {
  if (isCatalogMissing(error)) return <NoGameData />;
  return (
    <EmptyState
      testId="error-state"
      icon={<WarnIcon size={22} />}
      title={error.status === 0 ? 'Quenlow is not answering' : 'Something went wrong'}
      action={
        onRetry ? (
          <button type="button" class="btn" onClick={onRetry}>
            Try again
          </button>
        ) : null
      }
    >
      <p>{error.message}</p>
    </EmptyState>
  );
}
