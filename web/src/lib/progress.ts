// Reads the catalog download's progress lines, such as
// "summaries+translations: 250/1234" or "mission details 750 / 3,200".
// Anything else ("Starting...", "catalog version 42 (new)", "done") is a label alone.

export interface Progress {
  label: string;
  done: number | null;
  total: number | null;
  /** 0..1 when known. */
  fraction: number | null;
}

const COUNT = /^(.*?)[\s:=-]*(\d[\d,.\s]*?)\s*(?:\/|of)\s*(\d[\d,.\s]*?)\s*(?:files?|items?)?\s*[.…]*\s*$/i;
const PERCENT = /^(.*?)[\s:=-]*(\d+(?:\.\d+)?)\s*%\s*$/;

const toInt = (text: string) => Number(text.replace(/[,.\s]/g, ''));

export function parseProgress(line: string | null | undefined): Progress | null {
  if (line === null || line === undefined) return null;
  const text = String(line).split(/\r?\n/).filter((l) => l.trim() !== '').pop()?.trim() ?? '';
  if (!text) return null;
  const count = COUNT.exec(text);
  if (count) {
    const done = toInt(count[2]);
    const total = toInt(count[3]);
    if (Number.isFinite(done) && Number.isFinite(total) && total > 0) {
      return {
        label: count[1].trim().replace(/[:\s]+$/, ''),
        done,
        total,
        fraction: Math.min(1, Math.max(0, done / total)),
      };
    }
  }
  const percent = PERCENT.exec(text);
  if (percent) {
    const p = Number(percent[2]);
    if (Number.isFinite(p)) return { label: percent[1].trim(), done: null, total: null, fraction: Math.min(1, Math.max(0, p / 100)) };
  }
  if (/^done\.?$/i.test(text)) return { label: 'Done', done: null, total: null, fraction: 1 };
  return { label: text, done: null, total: null, fraction: null };
}
