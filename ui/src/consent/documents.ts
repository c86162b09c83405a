// The two documents the user agrees to before Tessaline reads anything.

export const licenseText = `Tessaline personal-use license

Copyright the Tessaline authors. All rights reserved except as granted below.

1. You may install and use Tessaline on computers you own or control, for your
   own personal or professional work, free of charge.
2. You may not sell Tessaline, offer it as a service, or distribute modified
   copies of it.
3. Tessaline reads usage information from AI providers with the sign-ins,
   tokens and local files you already have. You are responsible for using it
   within the terms of those providers. Some providers do not document the
   endpoints Tessaline reads; they may change or stop working at any time.
4. Tessaline is provided "as is", without warranty of any kind, express or
   implied, including fitness for a particular purpose. The authors are not
   liable for any claim, damage or other liability arising from its use.
   Figures shown are estimates read from providers and local records; they
   are not bills and may be incomplete or out of date.
5. Tessaline is not affiliated with or endorsed by any provider it reads.
6. The open-source components included in Tessaline remain under their own
   licenses, listed in the third-party notices.
`;

export const privacyText = `Privacy and local data

What Tessaline reads
- Usage and allowance figures from the providers you connect, using your
  existing sign-ins (for example Claude Code's or Codex's local sign-in) or an
  account token or API key you enter.
- Token counts from session logs and databases that your AI tools keep on this
  computer, to show recorded history and its estimated value.

Where it goes
- Requests go only to the providers' own usage endpoints, read-only. Nothing
  is sent to the makers of Tessaline: there is no account, no analytics and no
  telemetry.
- Tessaline contacts no other address: this build does not check for updates
  and uses the list of provider request addresses it was built with.

What is kept on this computer
- Your display settings, alert rules and notification history, in the panel's
  local storage.
- The last good reading of each connection and the waiting times a provider
  asked for, in Tessaline's cache folder, so that a restart does not read again
  at once.
- Account tokens and API keys you enter, in your desktop's secret store. They
  are never written to a file of ours, a log or the panel.

Exports and diagnostics are written only when you ask for them, to a file you
choose. Removing a connection deletes its saved token; deleting Tessaline's
cache folder removes its saved readings.
`;

// A document's blocks as written, each one line: paragraphs and headings end at a blank line or
// at the next list item; an item ("- " or "1. ") takes its indented continuation lines. The
// panel wraps them to its own width.
export interface DocumentBlock {
  text: string;
  item: boolean;
}

export function documentBlocks(text: string): DocumentBlock[] {
  const blocks: DocumentBlock[] = [];
  let open = false;
  for (const line of text.split("\n")) {
    const trimmed = line.trim();
    if (trimmed === "") {
      open = false;
      continue;
    }
    const item = /^(-|\d+\.) /.test(trimmed);
    const last = blocks.at(-1);
    if (open && last && !item && (last.item ? line !== trimmed : true)) last.text += ` ${trimmed}`;
    else blocks.push({ text: trimmed, item });
    open = true;
  }
  return blocks;
}

// The notices file is long; it is shown in chunks that end at a line break.
export const noticesChunkSize = 200_000;

export function noticesChunks(text: string): string[] {
  const chunks: string[] = [];
  let start = 0;
  while (start < text.length) {
    let end = start + noticesChunkSize;
    if (end < text.length) {
      const lineBreak = text.lastIndexOf("\n", end - 1);
      if (lineBreak > start) end = lineBreak + 1;
    } else end = text.length;
    chunks.push(text.slice(start, end));
    start = end;
  }
  return chunks;
}
