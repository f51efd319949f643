// The Settings page's way back to setup: where the game is and whether the mod is connected.
import { useApi } from '../../lib/hooks';
import { Badge } from '../../components/badge';
import { Card } from '../settings/fields';
import type { SetupStatus } from './types';

export function SetupCard() {
  const { data } = useApi<SetupStatus>('/api/setup/status');
  return (
    <Card
      id="setup"
      title="Game connection"
      intro="Find the game folder, connect the mod and check the first sync again."
      aside={
        <a class="btn" href="#/setup" data-testid="open-setup">
          Open setup
        </a>
      }
    >
      <div class="facts">
        <div class="fact">
          <div class="fact-label">Game folder</div>
          <div class="fact-value" data-testid="setup-card-game">
            {data ? data.game_dir ?? <Badge status="red">Not found</Badge> : '…'}
          </div>
        </div>
        <div class="fact">
          <div class="fact-label">Mod</div>
          <div class="fact-value" data-testid="setup-card-mod">
            {data ? data.connected ? <Badge status="green">Connected</Badge> : <Badge status="yellow">Not connected</Badge> : '…'}
          </div>
        </div>
      </div>
    </Card>
  );
}
