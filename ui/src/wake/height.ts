export const minPanelHeight = 300;
export const maxPanelHeight = 4_096;
export const settingsPanelHeight = 850;

function verticalEdges(element: Element): number {
  const style = getComputedStyle(element);
  return [style.paddingTop, style.paddingBottom, style.borderTopWidth, style.borderBottomWidth]
    .map((value) => parseFloat(value) || 0)
    .reduce((sum, value) => sum + value, 0);
}

const heightOf = (element: Element | null) => (element ? element.getBoundingClientRect().height : 0);

function rowGap(element: Element): number {
  return parseFloat(getComputedStyle(element).rowGap) || 0;
}

// The rail counts only its first three provider buttons: more scroll inside it.
function railHeight(rail: Element): number {
  const children = [...rail.children];
  let total = verticalEdges(rail) + rowGap(rail) * Math.max(0, children.length - 1);
  for (const child of children) {
    if (child.classList.contains("quick-rail-providers")) {
      const buttons = [...child.children].slice(0, 3);
      total += buttons.reduce((sum, button) => sum + heightOf(button), 0);
      total += rowGap(child) * Math.max(0, buttons.length - 1);
    } else total += heightOf(child);
  }
  return total;
}

// A modal dialog may take the viewport less 30 px: the panel grows so that an
// open dialog shows whole instead of scrolling its buttons out of sight.
export const dialogViewportMargin = 30;

function openDialogHeight(root: HTMLElement): number {
  const dialogs = [...root.querySelectorAll("dialog[open]")];
  return Math.max(
    0,
    ...dialogs.map((dialog) => {
      const style = getComputedStyle(dialog);
      const borders = (parseFloat(style.borderTopWidth) || 0) + (parseFloat(style.borderBottomWidth) || 0);
      return dialog.scrollHeight + borders + dialogViewportMargin;
    }),
  );
}

export function measurePanelHeight(root: HTMLElement): number {
  if (root.querySelector(".quick-settings")) return Math.max(settingsPanelHeight, Math.ceil(openDialogHeight(root)));
  const rail = root.querySelector(".quick-rail");
  const scroll = root.querySelector(".quick-scroll");
  const content =
    heightOf(root.querySelector(".quick-content")) + (scroll ? verticalEdges(scroll) : 0) + heightOf(root.querySelector(".quick-footer"));
  const height = Math.max(minPanelHeight, rail ? railHeight(rail) : 0, content, openDialogHeight(root)) + verticalEdges(root);
  return Math.ceil(Math.min(maxPanelHeight, height));
}

// Sends height requests one after the other; a request whose height has been
// superseded while it waited is skipped, so the window ends at the latest height.
export class HeightRequests {
  private last = 0;
  private chain: Promise<void> = Promise.resolve();

  constructor(
    private readonly send: (height: number) => Promise<unknown>,
    private readonly onFailure: () => void,
  ) {}

  request(height: number): void {
    if (height === this.last) return;
    this.last = height;
    this.chain = this.chain.then(async () => {
      if (height !== this.last) return;
      try {
        await this.send(height);
      } catch {
        this.onFailure();
      }
    });
  }
}
