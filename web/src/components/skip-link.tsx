// "Skip to content": the first thing the Tab key reaches, so keyboard players need not walk the top bar
// and a dozen tabs first. It moves focus itself: following "#view" would replace the page's address.
export function SkipLink({ target }: { target: string }) {
  return (
    <a
      class="skip-link"
      href={`#${target}`}
      onClick={(e) => {
        e.preventDefault();
        const el = document.getElementById(target);
        if (!el) return;
        // Focusable from script only, so Tab never stops on the whole view.
        if (!el.hasAttribute('tabindex')) el.setAttribute('tabindex', '-1');
        el.focus();
      }}
    >
      Skip to content
    </a>
  );
}
