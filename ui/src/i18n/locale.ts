// The formatting locale in force. Kept apart from the message tree so that the
// formatting helpers and the messages can both read it without a cycle.
let formattingLocale = "en-US";

export function currentLocale(): string {
  return formattingLocale;
}

export function setCurrentLocale(locale: string): void {
  formattingLocale = locale;
}
