// Shown while the app warms up (loads the game data) before the views can answer.
import { Logo } from '../components/logo';
import type { LogoName } from '../lib/prefs';

export function StartingScreen({ step, reachable, logo }: { step: string; reachable: boolean; logo: LogoName | null }) {
  return (
    <main class="starting" data-testid="starting">
      <div class="starting-card" role="status" aria-live="polite">
        <Logo name={logo} size={48} />
        <h1>Quenlow is starting</h1>
        <p class="starting-step" data-testid="starting-step">
          {reachable ? step || 'Getting ready…' : 'Waiting for the app to answer…'}
        </p>
        <div class="bar bar-indeterminate" aria-hidden="true">
          <div class="bar-fill" />
        </div>
      </div>
    </main>
  );
}
