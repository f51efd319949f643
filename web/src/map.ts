// The galaxy map page's script. The map itself lands with its view; until then
// this bundle only marks itself so the page can tell it loaded.
declare global {
  interface Window {
    quenlowMap?: { ready: boolean };
  }
}
window.quenlowMap = { ready: true };
export {};
