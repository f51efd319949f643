// A tab whose view has not landed yet: asks its route anyway, so a missing
// catalog or an unreachable app is still reported honestly.
import { EmptyState, ErrorState, Skeleton } from '../components/states';
import { SparkIcon } from '../components/icons';
import { useApi } from '../lib/hooks';
import type { TabInfo } from '../tabs';

export function PlaceholderView({ tab }: { tab: TabInfo }) {
  const { error, loading, reload } = useApi<unknown>(tab.route);
  if (loading) return <Skeleton />;
  // A route that is not served yet (404/500) simply means the view is still to come.
  if (error && (error.status === 503 || error.status === 0)) return <ErrorState error={error} onRetry={reload} />;
  return (
    <EmptyState testId="coming-soon" icon={<SparkIcon size={22} />} title={`${tab.label} is coming soon`}>
      <p>{tab.promise}</p>
      <p class="muted">This view arrives in a coming update. Quenlow keeps receiving your syncs in the meantime.</p>
    </EmptyState>
  );
}
