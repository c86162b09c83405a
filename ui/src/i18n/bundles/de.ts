import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

// German message tree. Terms follow glossary-de.md.
export const de: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d} T. ${h} Std.`,
      hoursMinutes: (h: string, m: string) => `${h} Std. ${m} Min.`,
      minutes: (m: string) => `${m} Min.`,
    },
    units: {
      days: (n: number) => plural(n, { one: `${formatNumber(n)} Tag`, other: `${formatNumber(n)} Tage` }),
      hours: (n: number) => plural(n, { one: `${formatNumber(n)} Stunde`, other: `${formatNumber(n)} Stunden` }),
      minutes: (n: number) => plural(n, { one: `${formatNumber(n)} Minute`, other: `${formatNumber(n)} Minuten` }),
      seconds: (n: number) => plural(n, { one: `${formatNumber(n)} Sekunde`, other: `${formatNumber(n)} Sekunden` }),
      tokens: (count: number, text: string) => plural(count, { one: `${text} Token`, other: `${text} Tokens` }),
    },
    reset: {
      unavailable: "Zeitpunkt der Zurücksetzung unbekannt",
      due: "Zurücksetzung fällig",
      dueRefresh: "Zurücksetzung fällig · bitte aktualisieren",
      at: (time: string) => `Zurücksetzung am ${time}`,
      in: (duration: string) => `Zurücksetzung in ${duration}`,
      startsOnFirstUse: "Beginnt bei der ersten Nutzung",
    },
    percentLeft: (n: string) => `${n}\u00a0% übrig`,
    percentUsed: (n: string) => `${n}\u00a0% verbraucht`,
    cachedSuffix: " (zwischengespeichert)",
    subscriptionPlan: "Abonnement",
    unavailable: "Nicht verfügbar",
    unofficial: "Inoffiziell",
    cursorUnofficial:
      "Nutzt eine nicht dokumentierte Cursor-Schnittstelle, die Cursor nicht unterstützt und die sich ohne Ankündigung ändern oder wegfallen kann.",
    notAffiliated:
      "Tessaline steht in keiner Verbindung zu Anthropic, OpenAI oder Anysphere (Cursor) und wird von ihnen nicht unterstützt.",
    claudeLive:
      "Die Live-Nutzung fragt mit Ihrer Claude-Code-Anmeldung bei Anthropic Ihre aktuellen Sitzungs- und Wochenlimits ab.",
    claudeLocal: "Claude zeigt den auf diesem Computer aufgezeichneten Nutzungsverlauf.",
    done: "Fertig",
    cancel: "Abbrechen",
    closeDialog: "Dialog schließen",
    errors: {
      readFailed: "Die Nutzung konnte nicht gelesen werden. Versuchen Sie es mit Aktualisieren.",
      unreadableUsage: "Die Nutzungslimits konnten nicht gelesen werden.",
      historyReadFailed: "Der aufgezeichnete lokale Verlauf konnte nicht gelesen werden.",
      unsupportedSnapshot: "Der Anbieter hat Nutzungsdaten in einem nicht unterstützten Format geliefert.",
      malformedReply: "Die Desktop-App hat eine Antwort gesendet, die nicht gelesen werden konnte.",
      desktopUnavailable: "Die Verbindung zur Tessaline-Desktop-App ist nicht verfügbar.",
      lookupTimeout: "Die Nutzungsabfrage hat zu lange gedauert. Aktualisieren Sie erneut.",
    },
    language: {
      heading: "Sprache",
      description: "Tessaline verwendet die Systemsprache, sofern Sie hier keine andere wählen.",
      system: "Systemsprache",
      systemWith: (name: string) => `Systemsprache (${name})`,
    },
  },
  panel: {
    checkingLocal: "Lokale Verbindungen werden geprüft …",
    navigation: "Panel-Navigation",
    content: "Panel-Inhalt",
    pages: {
      overview: "Übersicht",
      costs: "Kosten",
      connections: "Verbindungen",
      help: "Hilfe",
      settings: "Einstellungen",
    },
    titles: {
      overview: "Übersicht",
      costs: "Kosten",
      connections: "Verbindungen",
      settings: "Einstellungen",
      help: "Über Tessaline",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `${name}: Details`,
    demoBadge: "Demo",
    refreshUsage: "Nutzung aktualisieren",
    readingProvider: (name: string) => `${name} wird gelesen …`,
    defaultProfile: "Standardprofil",
    badges: {
      localHistory: "Lokaler Verlauf",
      cachedQuotas: "Zwischengespeichert",
      reading: "Wird gelesen …",
      rateLimited: "Gedrosselt",
      signIn: "Anmelden",
      unavailable: "Nicht verfügbar",
    },
    overview: {
      empty: "Behalten Sie Ihre Kontingente im Blick.",
      chooseProviders: "Anbieter wählen",
      sampleSpend: "Beispielausgaben heute",
      lowAllowances: "Knappe Kontingente",
      otherAccounts: (n: string) => `Weitere Konten (${n})`,
    },
    providerPage: {
      notConnected: "Dieser Anbieter ist nicht verbunden.",
      connectionOptions: "Verbindungsoptionen",
      localAccount: "Lokales Konto",
    },
    footer: {
      options: (version: string) => `Optionen von Tessaline ${version}`,
      optionsTitle: "Tessaline-Optionen",
      nextUpdate: (n: string) => `Aktualisierung in ${n} Min.`,
      nextUpdateLabel: (n: string) => `Nächste Aktualisierung in ${n} Min., jetzt aktualisieren`,
      updateTitle: (status: string) => `${status}. Zum sofortigen Aktualisieren klicken.`,
    },
    status: {
      sampleData: "Nur Beispieldaten",
      scanned: (time: string) => `Durchsucht ${time}`,
      recordedHistory: "Aufgezeichneter lokaler Verlauf",
      cachedFrom: (time: string) => `Zwischengespeichert von ${time}`,
      fetched: (time: string) => `Abgerufen ${time}`,
      updated: (time: string) => `Aktualisiert ${time}`,
      rateLimited: "Nutzungsabfrage gedrosselt",
      readingUsage: "Nutzung wird gelesen …",
      usageUnavailable: "Nutzung nicht verfügbar",
      connectToRefresh: "Zum Aktualisieren verbinden",
      withRetry: (status: string, wait: string) => `${status}. Neuer Versuch in ${wait}`,
    },
    menu: {
      label: "Optionen",
      refreshNow: "Jetzt aktualisieren",
      connections: "Verbindungen",
      settings: "Einstellungen",
      github: "GitHub",
      quit: "Tessaline beenden",
    },
    messages: {
      settingsNotSaved: "Ihre Einstellungen konnten auf diesem Gerät nicht gespeichert werden.",
      menuBarFailed: "Die Nutzungsanzeige in der Systemleiste konnte nicht aktualisiert werden.",
      repositoryFailed: "Das Repository konnte nicht geöffnet werden.",
      quitFailed: "Tessaline konnte nicht beendet werden.",
      preferencesReset: "Einstellungen zurückgesetzt. Verbindungen, Warnungen und Zustimmung wurden beibehalten.",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label} ${percent}\u00a0% übrig`,
      readingUsage: "Nutzung wird gelesen …",
      unavailable: "Nutzung nicht verfügbar",
      recordedHistory: "Aufgezeichneter lokaler Verlauf",
      chooseProviders: "Wählen Sie Ihre Anbieter in den Einstellungen",
      demoPrefix: "Demo · ",
    },
    costs: {
      rangeGroup: "Zeitraum der Kosten",
      ranges: { Today: "Heute", Yesterday: "Gestern", "30 Days": "30 Tage" },
      totalLabel: (range: string, money: string) => `${range}: geschätzter API-Wert ${money}`,
      demoTotalLabel: (range: string, money: string) => `${range}: simulierte Kosten ${money}`,
      caption: "Geschätzter API-Wert",
      demoCaption: "Beispielausgaben",
      currency: "USD",
      pricedOnly: "Die Summe enthält nur Anbieter mit bekannten Preisen.",
      noPricedUsage: "Keine bepreiste Nutzung in diesem Zeitraum.",
      illustrative: "Beispieldaten zur Veranschaulichung",
      fromTokens: "Aus der aufgezeichneten Token-Nutzung",
      demoEmpty: "Aktivieren Sie einen Anbieter, um eine Kostenvorschau zu sehen.",
      empty: "Noch kein geschätzter API-Wert",
      emptyDetail: "API-Schätzungen brauchen eine aufgezeichnete Token-Nutzung mit bekannten Modellpreisen.",
      byProvider: "Nach Anbieter",
      footnote: "Aufgezeichnete Tokens zu Standard-API-Preisen. Keine Rechnung und keine Abonnementgebühr.",
      demoFootnote: "Simulierte Ausgaben in USD. Dies sind nicht Ihre Rechnungen.",
      additionalNote:
        "Von weiteren Anbietern gemeldete Guthaben und Ausgaben stehen in deren Anbieterdetails und sind in dieser lokalen Schätzung des Token-Werts nicht enthalten.",
      priced: "Bepreist",
      notPriced: "Ohne Preis",
      reading: "Wird gelesen …",
      unavailable: "Nicht verfügbar",
      readingNote: "Aufgezeichnete Nutzung wird gelesen …",
      readFailed: "Der aufgezeichnete lokale Verlauf konnte nicht gelesen werden. Versuchen Sie es mit Aktualisieren.",
      noHistory: "Kein aufgezeichneter Token-Verlauf in diesem Zeitraum.",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "KI-Kontingente auf einen Blick",
      lead:
        "Tessaline zeigt, wie viel Ihrer KI-Coding-Kontingente noch übrig ist: Sitzungs-, Wochen- und Monatszeitfenster, Zeitpunkte der Zurücksetzung und Tempo, gelesen aus Ihren eigenen Anmeldungen und lokalen Dateien.",
      connectHeading: "Konten verbinden",
      connectBody:
        "Wählen Sie, welche Anbieter Tessaline liest und wie: lokale Anmeldungen und Verlauf oder ein Konto-Token, das Sie angeben.",
      manageConnections: "Verbindungen verwalten",
      legalHeading: "Rechtliches",
      version: (version: string, build: string, summary: string) => `Version ${version} (${build}) · ${summary}`,
      licenseSummary: "Kostenlos für den persönlichen Gebrauch",
      viewLicense: "Lizenz anzeigen",
      resetPreferences: "Einstellungen zurücksetzen",
    },
    dialogs: {
      licenseTitle: "Lizenz und Hinweise",
      licenseIntro: "Die Lizenz, die Datenschutzinformationen und die Hinweise zu den in Tessaline enthaltenen Komponenten.",
      resetTitle: "Einstellungen zurücksetzen?",
      resetIntro:
        "Die Anzeigeeinstellungen erhalten wieder ihre Standardwerte: Design, Nutzungsmodus, Aktualisierungsintervall, Zurücksetzungs-Timer, Zeitformat, Verlaufszeitraum, Tempo, Layout, Anbieterreihenfolge und die Auswahl für die Systemleiste. Verbindungen, lokale Profile, Warnungen, Benachrichtigungen, das Tastenkürzel, die Sprache und Ihre Zustimmung bleiben erhalten.",
      resetConfirm: "Einstellungen zurücksetzen",
    },
  },
  provider: {
    discoveryFailed: "Lokale Verbindungen konnten nicht geprüft werden. Aktualisieren Sie, um es erneut zu versuchen.",
    plans: {
      localHistory: "Lokaler Verlauf",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${name} ${label} ${remaining ? "übrig" : "verbraucht"}${cached ? " (zwischengespeichert)" : ""}`,
      critical: "Kontingent fast aufgebraucht",
      low: "Kontingent knapp",
      available: "Kontingent verfügbar",
      paceText: (y: string) => `${y}\u00a0% verbraucht bis zur Zurücksetzung`,
      pace: (text: string) => `Bei aktuellem Tempo: ${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join(". "),
      paceTitle: (e: string) =>
        `${e}\u00a0% dieses Zeitfensters sind vergangen. Angenommen wird, dass die bisherige durchschnittliche Nutzung anhält.`,
    },
    heading: {
      expand: (label: string) => `Übersichtskarte ${label} aufklappen`,
      collapse: (label: string) => `Übersichtskarte ${label} zuklappen`,
      expandTitle: "Ganze Karte anzeigen",
      collapseTitle: "Anzeigen in kompakten Zeilen halten",
    },
    links: {
      status: "Status",
      usage: "Nutzungs-Dashboard",
      openFailed: "Die Seite des Anbieters konnte nicht geöffnet werden.",
    },
    health: {
      summary: "Zustand",
      label: "Zustand der Verbindung",
      lastAttempt: "Letzter Versuch",
      lastSuccess: "Letzte erfolgreiche Abfrage",
      nextCheck: "Nächste Prüfung",
      refresh: "Diese Verbindung aktualisieren",
    },
    subscriptionStatus: {
      label: "Status des Claude-Abonnements",
      heading: "Abonnementstatus nicht verfügbar",
      body: "Aus dem lokalen Verlauf ist nicht erkennbar, ob Ihr Tarif aktiv oder pausiert ist. Prüfen Sie Ihr Claude-Konto im Nutzungs-Dashboard.",
    },
    local: {
      detailNote:
        "Tessaline liest die Token-Zahlen aus den lokalen Protokollen von Claude Code. Die Claude-Anmeldung wird nicht gelesen und Anthropic nicht kontaktiert.",
      reading: "Aufgezeichneter Claude-Code-Verlauf wird gelesen …",
      none: "In diesem lokalen Profil wurde noch keine Claude-Code-Aktivität aufgezeichnet.",
      today: (count: number, text: string) =>
        plural(count, { one: `Nur lokaler Verlauf · heute ${text} Token`, other: `Nur lokaler Verlauf · heute ${text} Tokens` }),
      todayNotRecorded: "Nur lokaler Verlauf · heute nicht aufgezeichnet",
    },
    quota: {
      readingLimits: "Limits werden gelesen …",
      unavailableWithHistory:
        "Live-Kontingente nicht verfügbar. Öffnen Sie diesen Anbieter, um die aufgezeichnete Geräteaktivität zu sehen.",
      unavailable: "Live-Kontingente nicht verfügbar.",
      readingLive: "Live-Kontingente werden gelesen",
      liveUnavailable: "Live-Kontingente nicht verfügbar",
      rateLimited: "Gedrosselt",
      reading: "Wird gelesen …",
      unavailableCaption: "Nicht verfügbar",
      resetUnavailable: "Zurücksetzung unbekannt",
      paused: (wait: string) => `Nutzungsabfrage pausiert. Neuer Versuch in ${wait}.`,
      requestsLimited: "Nutzungsabfragen werden gedrosselt.",
      renew: (name: string) => `Erneuern Sie Ihre ${name}-Anmeldung, um die Limits zu sehen.`,
      codexCliMissing: "Die offizielle Codex CLI ist nicht installiert. Installieren Sie sie (npm install -g @openai/codex) und aktualisieren Sie dann.",
      tooLong: "Die Nutzungsabfrage hat zu lange gedauert. Aktualisieren Sie erneut.",
      tryRefreshing: "Live-Limits nicht verfügbar. Versuchen Sie es mit Aktualisieren.",
      connect: "Verbinden",
      waiting: "Warten",
      retry: "Wiederholen",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "Nutzungsabfragen werden gedrosselt. " : ""}Zwischengespeicherte Kontingente von ${time}. ${
          wait !== undefined ? `Automatischer neuer Versuch in ${wait}.` : rateLimited ? "Automatischer neuer Versuch." : "Aktualisieren nicht möglich."
        }`,
    },
    moreLimits: (n: string) => `Weitere Limits (${n})`,
    lastChecked: (time: string) => `Zuletzt geprüft ${time}`,
    extraUsage: {
      label: "Zusätzliche Claude-Nutzung",
      heading: "Zusätzliche Nutzung",
      spent: "Ausgegeben",
      monthlyLimit: "Monatslimit",
      notReported: "Nicht gemeldet",
      note: "Vom Anbieter gemeldete zusätzliche Nutzung des Kontos. Getrennt von den Kosten nach Token-Wert.",
      noCurrency: " Angaben zu Währung oder Einheit fehlen; es wurde kein Betrag abgeleitet.",
    },
    codex: {
      unlimited: "Unbegrenzt",
      credits: (n: number) =>
        plural(n, {
          one: `${formatNumber(n, { maximumFractionDigits: 2 })} Credit`,
          other: `${formatNumber(n, { maximumFractionDigits: 2 })} Credits`,
        }),
      noCredits: "Keine Credits verfügbar",
      balanceUnknown: "Verfügbar · Guthaben unbekannt",
      includedUsage: "Enthaltene Nutzung",
      available: "Verfügbar",
      notAvailable: "Nicht verfügbar",
      rateLimitResets: "Limit-Zurücksetzungen",
      resetsAvailable: (n: number) => plural(n, { other: `${formatNumber(n)} verfügbar` }),
      creditsRow: "Credits",
      cachedLabel: "Zwischengespeicherte Details zum Codex-Abonnement",
      label: "Details zum Codex-Abonnement",
      cachedSummary: "Zwischengespeicherte Abonnementdetails",
      summary: "Abonnementdetails",
      unavailableSuffix: " · nicht verfügbar",
      plan: "Tarif",
      connection: "Verbindung",
      accountToken: "Konto-Token",
      localSignIn: "Lokale Codex-Anmeldung",
      cachedAt: "Zwischengespeichert am",
      updated: "Aktualisiert",
      note: "Enthaltene Nutzung, Credits und Zurücksetzungen stammen von Codex. Abrechnungen und Verlängerungsdaten werden nicht geliefert. Der Token-Verlauf unten betrifft dieses Gerät. Sitzungen, die ausdrücklich einem anderen Modellanbieter zugeordnet sind, sind ausgenommen. Ältere Protokolle ohne Anbieterangabe sind Gerätenutzung, keine geprüfte Abonnementabrechnung.",
    },
    activity: {
      tokenOnly:
        "Mit einem Konto-Token verbunden. Die Abonnementlimits kommen vom Anbieter; lokaler Verlauf und Anmeldedateien werden nicht gelesen.",
      cursor: "Der Token-Verlauf von Cursor wird nicht lokal aufgezeichnet. Nur das Monatskontingent ist verfügbar.",
      today: "Heute",
      yesterday: "Gestern",
      lastDays: (n: number) =>
        plural(n, { one: `Letzter ${formatNumber(n)} Tag`, other: `Letzte ${formatNumber(n)} Tage` }),
      reading: "Aufgezeichnete lokale Nutzung wird gelesen …",
      readFailed: "Der aufgezeichnete lokale Verlauf konnte nicht gelesen werden. Versuchen Sie es mit Aktualisieren.",
      none: "In diesem lokalen Profil wurde keine Aktivität aufgezeichnet.",
    },
    sample: {
      spending: (name: string) => `${name}: Beispielausgaben`,
      lastThirty: "Letzte 30 Tage",
      trend: "Nutzungsverlauf",
      chart: (name: string) => `${name}: simulierte Ausgaben über 14 Tage`,
      note: "Veranschaulichung · Beispieldaten",
    },
    history: {
      label: "Aufgezeichnete Geräteaktivität",
      since: (day: string) => `Seit ${day}`,
      lastDays: (n: number) =>
        plural(n, { one: `Letzter ${formatNumber(n)} Tag`, other: `Letzte ${formatNumber(n)} Tage` }),
      notRecorded: "Nicht aufgezeichnet",
      noRecords: "Keine Einträge",
      tokens: (count: number, text: string) => plural(count, { one: `${text} Token`, other: `${text} Tokens` }),
      withCost: (money: string, value: string) => `~${money} · ${value}`,
      recordedTokens: (count: number, text: string) =>
        plural(count, { one: `${text} aufgezeichnetes Token`, other: `${text} aufgezeichnete Tokens` }),
      recordedWithCost: (count: number, text: string, money: string) =>
        plural(count, {
          one: `${text} aufgezeichnetes Token; geschätzter API-Wert ${money}`,
          other: `${text} aufgezeichnete Tokens; geschätzter API-Wert ${money}`,
        }),
      excludes: (n: number) =>
        plural(n, {
          one: `Ohne ${formatNumber(n)} Token von Modellen ohne bekannten Preis.`,
          other: `Ohne ${formatNumber(n)} Tokens von Modellen ohne bekannten Preis.`,
        }),
      unpricedModels: "Modelle ohne Preis",
      unknownModel: "Unbekanntes Modell",
      trend: "Nutzungsverlauf",
      bar: (label: string, n: number) =>
        plural(n, { one: `${label}: ${formatNumber(n)} Token`, other: `${label}: ${formatNumber(n)} Tokens` }),
      barPartial: (recorded: number, size: number) =>
        plural(size, {
          one: ` (${formatNumber(recorded)} von ${formatNumber(size)} Tag aufgezeichnet)`,
          other: ` (${formatNumber(recorded)} von ${formatNumber(size)} Tagen aufgezeichnet)`,
        }),
      barUnrecorded: (label: string) => `${label}: nicht aufgezeichnet`,
      range: (first: string, last: string) => `${first} – ${last}`,
      chartEmpty: (days: number) =>
        plural(days, {
          one: "Am letzten Tag wurde keine Token-Nutzung aufgezeichnet",
          other: `In den letzten ${formatNumber(days)} Tagen wurde keine Token-Nutzung aufgezeichnet`,
        }),
      chartSince: (day: string, tokens: number, n: number) =>
        `Aufgezeichnete Token-Nutzung seit ${day}: ${plural(tokens, {
          one: `${formatNumber(tokens)} Token`,
          other: `${formatNumber(tokens)} Tokens`,
        })}; ${plural(n, {
          one: `${formatNumber(n)} früherer Tag nicht aufgezeichnet`,
          other: `${formatNumber(n)} frühere Tage nicht aufgezeichnet`,
        })}`,
      chartOver: (days: number, tokens: number) =>
        `Aufgezeichnete Token-Nutzung über ${plural(days, {
          one: `${formatNumber(days)} Tag`,
          other: `${formatNumber(days)} Tage`,
        })}: ${plural(tokens, { one: `${formatNumber(tokens)} Token`, other: `${formatNumber(tokens)} Tokens` })}`,
      models: "Nutzung nach Modell",
      noModels: "Keine Modellaktivität aufgezeichnet.",
      moreModels: (n: number) =>
        plural(n, { one: `${formatNumber(n)} weiteres Modell`, other: `${formatNumber(n)} weitere Modelle` }),
      share: (x: string) => `${x}\u00a0%`,
      priced: "Geschätzter API-Wert · Dieses Gerät",
      unpricedSummary: "Auf diesem Gerät aufgezeichnet",
      partial: "Unvollständig",
      note: {
        scope:
          "Lokale Sitzungsprotokolle aller Anmeldungen in diesem Profil. Andere Geräte und nicht aufgezeichnete Aktivität sind nicht enthalten.",
        partial: "Einige Protokolle konnten nicht einbezogen werden.",
        unrecorded: (u: number) =>
          plural(u, {
            one: `${formatNumber(u)} Tag in diesem Zeitraum hat keine lokalen Protokolle und wird als nicht aufgezeichnet gezeigt, nicht als null.`,
            other: `${formatNumber(u)} Tage in diesem Zeitraum haben keine lokalen Protokolle und werden als nicht aufgezeichnet gezeigt, nicht als null.`,
          }),
        claudeRetention:
          "Claude Code bewahrt lokale Transkripte standardmäßig 30 Tage auf (cleanupPeriodDays), daher sind ältere Tage meist nicht aufgezeichnet.",
        estimate:
          "Dollarbeträge schätzen den Token-Wert zu globalen Standard-API-Preisen; sie sind keine Abonnementgebühren oder Rechnungen.",
        rateTable: (day: string) => `Preistabelle aktualisiert am ${day}.`,
        codexRates:
          "Rabatte für zwischengespeicherte Eingaben und unterstützte Langkontext-Stufen pro Anfrage sind enthalten; Aufschläge für Geschwindigkeitsstufen und Gebühren für Cache-Schreibvorgänge nicht.",
        fastMode:
          "Der schnelle Modus wird mit seinem veröffentlichten 2×-Preis für Fable 5.2, Mythos 5.2, Opus 5.5, Opus 5 und Opus 4.8 bewertet.",
        excluded: "Tool-Gebühren, regionale Aufschläge, frühere Preise und Rabatte sind nicht enthalten.",
        claudeCacheWrites: "Cache-Schreibvorgänge verwenden ihre protokollierte Dauer oder, falls nicht angegeben, fünf Minuten.",
        unpricedLeftOut: "Tokens von Modellen ohne bekannten Preis sind in den Dollarbeträgen nicht enthalten.",
        scanned: (time: string) => `Durchsucht ${time}.`,
      },
    },
    exports: {
      heading: "Verlauf und Exporte",
      window: "Zeitraum des aufgezeichneten Verlaufs",
      days: (n: number) => plural(n, { one: `${formatNumber(n)} Tag`, other: `${formatNumber(n)} Tage` }),
      csv: "CSV exportieren",
      json: "JSON exportieren",
      csvNeedsHistory: "Der CSV-Export braucht einen aufgezeichneten Token-Verlauf von Claude Code oder Codex.",
      cursorJsonOnly:
        " Der Token-Verlauf von Cursor wird nicht lokal aufgezeichnet, daher erscheint Cursor nur im JSON-Export mit seinem Monatskontingent.",
      about:
        "CSV enthält eine Zeile pro aufgezeichnetem Tag und Verbindung, für Tabellenkalkulationen. JSON ergänzt die Abdeckung, die Aufzeichnungsmarke jedes Tages und die Kontingentwerte jeder Karte. Tage ohne lokale Protokolle werden als nicht aufgezeichnet exportiert, nie als null, und Dollarwerte sind Schätzungen des API-Werts, keine Rechnungen.",
      cancelled: "Export abgebrochen.",
      created: "Export erstellt. Behandeln Sie ihn vertraulich, falls er persönliche Daten enthält.",
      failed: "Der Export konnte nicht gespeichert werden. Bitte versuchen Sie es erneut.",
    },
    warnings: {
      named: (name: string, text: string) => `${name}: ${text}`,
      unlock: "Gespeicherte Verbindung entsperren",
      usageFailed: "Nutzungsabfrage fehlgeschlagen",
      historyFailed: "Verlaufsabfrage fehlgeschlagen",
      exhausted: (label: string) => `${label} aufgebraucht`,
      cached: "zwischengespeicherte Nutzung",
      future: "Zeitstempel der Nutzung liegt in der Zukunft",
      outOfDate: "Nutzung ist veraltet",
      resetDue: (label: string) => `Zurücksetzung von ${label} ist fällig`,
      providerWarning: "Anbieter hat eine Warnung gemeldet",
    },
  },
  connections: {
    accountTokenLabel: "Konto-Token",
    resumeConnection: "Verbindung fortsetzen",
    verifyingConnection: (name: string) => `${name} · Gespeicherte Verbindung wird geprüft`,
    disconnectNamed: (name: string) => `${name} trennen`,
    connectNamed: (name: string) => `${name} verbinden`,
    connect: "Verbinden",
    disconnect: "Trennen",
    switchToProfile: "Profil verwenden und Token entfernen",
    useLocalProfile: "Lokales Profil verwenden",
    exploreSample: "Beispieldaten ansehen",
    finishRemoving: "Entfernen des gespeicherten Schlüssels abschließen",
    replaceToken: "Token ersetzen",
    replaceTokenNamed: (name: string) => `Token für ${name} ersetzen`,
    orderSaveFailed: "Die Reihenfolge der Anbieter konnte nicht gespeichert werden.",
    moved: (name: string, i: string, n: string) => `${name} auf Position ${i} von ${n} verschoben.`,
    reorder: (name: string) => `${name} verschieben`,
    reorderTitle: "Zum Umsortieren ziehen oder fokussieren und die Pfeiltasten Auf/Ab verwenden",
    core: {
      rows: "Integrierte Anbieter",
      state: {
        sampleEnabled: "Beispieldaten aktiviert",
        notConnected: "Nicht verbunden",
        localAccountsConnected: (n: number) =>
          plural(n, { one: `${formatNumber(n)} lokales Konto verbunden`, other: `${formatNumber(n)} lokale Konten verbunden` }),
        localHistory: "Verbunden · lokaler Verlauf",
        readingLocalHistory: "Lokaler Verlauf wird gelesen …",
        localProfile: "Lokales Profil ausgewählt",
        rateLimitedCached: "Gedrosselt (zwischengespeichert)",
        cachedQuotas: "Zwischengespeicherte Kontingente",
        connectedWithToken: "Mit Konto-Token verbunden",
        connected: "Verbunden",
        readingLimits: "Abonnementlimits werden gelesen …",
        tokenNeedsAttention: "Konto-Token erfordert Aufmerksamkeit",
        tokenSelected: "Konto-Token ausgewählt",
        localProfileRateLimited: "Lokales Profil ausgewählt · gedrosselt",
      },
      connectIntro: {
        claude: "Das Claude-Code-Profil auf diesem Gerät verwenden.",
        codex: "Die auf diesem Gerät installierte Codex CLI verwenden.",
        cursor: "Ihre bestehende Anmeldung in der Cursor-Desktop-App auf diesem Gerät verwenden.",
      },
      connectDetail: {
        claude: "Live-Sitzungs- und Wochenlimits sind aus, bis Sie die Live-Nutzung von Claude aktivieren.",
        codex: "Tessaline liest Ihre Codex-Anmeldung aus dem Profilordner und fragt bei OpenAI die Limits Ihres Tarifs ab.",
        cursor:
          "Tessaline liest Ihre Cursor-Anmeldung aus den lokalen Daten der Desktop-App und fragt bei Cursor die Nutzung Ihres Tarifs ab.",
      },
      previewTitle: "In der Desktop-App verbinden.",
      previewNote:
        "Diese Browser-Vorschau kann keine lokalen Anmeldungen lesen. Sehen Sie sich die Beispieldaten an, um Tessaline kennenzulernen.",
      removeTokenFailed: "Das gespeicherte Token konnte nicht entfernt werden. Versuchen Sie erneut zu trennen.",
      noLocalProfile: "Es wurde kein lokales Profil gefunden. Ihr Konto-Token bleibt ausgewählt.",
      advancedToken: "Erweitert: stattdessen ein Konto-Token verwenden",
      about: "Über Verbindungen",
      aboutBody:
        "Tessaline liest jeden Anbieter mit der Anmeldung, die Sie auf diesem Computer bereits verwenden. Konto-Tokens und Anbieterschlüssel bleiben in Ihrem Schlüsselbund; nichts wird an andere Stellen als den Anbieter selbst gesendet.",
      aboutPreview: "In der Desktop-App liest Tessaline jeden Anbieter mit der Anmeldung, die Sie auf diesem Computer bereits verwenden.",
      descriptions: {
        claude: "Aufgezeichneter lokaler Verlauf",
        claudeLive: "Sitzungs- und Wochenlimits · aufgezeichneter lokaler Verlauf",
        codex: "Sitzungs- und Wochenlimits · aufgezeichneter lokaler Verlauf",
        cursor: "Enthaltene Nutzung und Ausgaben nach Bedarf",
      },
      demoNote: "Es werden Beispieldaten angezeigt. Verbinden Sie einen Anbieter, um Ihre eigene Nutzung zu lesen.",
      signInsNote: "Verbindungen nutzen die Anmeldungen der Anbieter-Apps auf diesem Computer.",
      claudeLiveNote: "Die Live-Nutzung von Claude ist an: Tessaline fragt bei Anthropic Ihre Sitzungs- und Wochenlimits ab.",
      claudeLocalNote: "Claude zeigt den auf diesem Computer aufgezeichneten Verlauf, bis Sie die Live-Nutzung aktivieren.",
    },
    claudeAccess: {
      enable: "Live-Nutzung von Claude aktivieren",
      historyOnly: "Nur Verlauf verwenden",
      confirm: "Live-Nutzung aktivieren",
      intro:
        "Tessaline kann mit Ihrer Claude-Code-Anmeldung bei Anthropic Ihre aktuellen Sitzungs- und Wochenlimits abfragen.",
      note: "Sie können jederzeit zum lokalen Verlauf zurückwechseln.",
    },
    token: {
      accessToken: "Zugriffstoken des Kontos",
      accountId: "ChatGPT-Konto-ID (optional)",
      accountIdPlaceholder: "Wird, wenn möglich, aus dem Zugriffstoken erkannt",
      intro: (name: string) => `Verwenden Sie ein Konto-Token, wenn ${name} auf diesem Computer nicht angemeldet ist.`,
      codexNote: "Fügen Sie das Zugriffstoken Ihrer ChatGPT-Anmeldung ein.",
      cursorNote:
        "Fügen Sie das Sitzungstoken Ihrer Cursor-Anmeldung ein: den Wert des Cookies WorkosCursorSessionToken, den Ihr Browser nach der Anmeldung auf cursor.com für diese Seite speichert.",
      unsupported: "Konto-Tokens sind keine offizielle Schnittstelle und können aufhören zu funktionieren.",
      storage: "Das Token wird in Ihrem Schlüsselbund aufbewahrt, nie in den Einstellungen.",
      submit: "Mit Token verbinden",
      checking: "Token wird geprüft …",
      failed: "Das Token konnte nicht verbunden werden. Versuchen Sie es erneut.",
    },
    profiles: {
      heading: "Mehrere lokale Konten",
      added: (n: number) => plural(n, { other: `${formatNumber(n)} hinzugefügt` }),
      intro: "Fügen Sie einen weiteren lokalen Profilordner hinzu, um ein zweites Konto desselben Anbieters zu beobachten.",
      folders: "Jeder Ordner muss ein Profilordner in Ihrem persönlichen Ordner sein, nicht der Standardordner des Anbieters.",
      provider: "Anbieter",
      label: "Kontobezeichnung",
      labelPlaceholder: "Privates Konto",
      directory: "Lokaler Profilordner",
      directoryPlaceholder: "Absoluter Pfad zu Ihrem lokalen Profil",
      add: "Lokales Konto hinzufügen",
      checking: "Profil wird geprüft …",
      previewRefused: "Lokale Konten fügen Sie in der Desktop-App hinzu. Die Browser-Vorschau kann keine lokalen Profile lesen.",
      failed: "Dieses lokale Profil konnte nicht verbunden werden.",
      duplicate: "Dieses lokale Profil ist bereits verbunden.",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: " (pausiert)",
      pausedForToken: " (pausiert für Token-Verbindung)",
      activate: "Profil aktivieren",
      remove: "Entfernen",
      removeNamed: (label: string) => `${label} entfernen`,
    },
    keychain: {
      unlock: "Gespeicherte Verbindung entsperren",
      unlockShort: "Entsperren",
      unlockNamed: (name: string) => `Gespeicherte Verbindung für ${name} entsperren`,
      title: (name: string) => `Verbindung für ${name} entsperren`,
      intro: "Ihr Schlüsselbund hält diese gespeicherte Verbindung gesperrt.",
      continueNote: "Fahren Sie fort und erlauben Sie den Zugriff, wenn Ihre Arbeitsumgebung nach dem Entsperren des Schlüsselbunds fragt.",
      allowNote: "Tessaline liest nur diese eine gespeicherte Verbindung.",
      continue: "Schlüsselbund entsperren",
      waiting: "Warten auf den Schlüsselbund …",
      refused: "Der Zugriff auf den Schlüsselbund wurde nicht gewährt. Ihre gespeicherte Verbindung bleibt unverändert.",
      needsPermission: "Der Schlüsselbund braucht Ihre Erlaubnis, um diese gespeicherte Verbindung zu lesen.",
    },
    additional: {
      heading: "Weitere Anbieter",
      intro: "Verbinden Sie weitere KI-Anbieter, die Sie nutzen. Jeder liest nur seine eigene Nutzung.",
      search: "Anbieter suchen",
      filter: "Anbieter filtern",
      filters: {
        all: "Alle",
        connected: "Verbunden",
        attention: "Prüfen",
        api: "API",
        local: "Lokale Dateien",
        cli: "CLI",
      },
      noMatch: "Keine passenden Anbieter.",
      reading: "Nutzung wird gelesen …",
      attention: "Erfordert Aufmerksamkeit",
      replaceKey: (name: string) => `Schlüssel für ${name} ersetzen`,
      replaceKeyTitle: "Schlüssel ersetzen",
      disconnecting: "Wird getrennt …",
      removeFailed: "Die Zugangsdaten des Anbieters konnten nicht entfernt werden. Versuchen Sie erneut zu trennen.",
      other: "Weitere gewünschte Anbieter",
      otherIntro: "Diese Anbieter kann Tessaline noch nicht lesen.",
      trackingUnavailable: "Erfassung nicht verfügbar",
      openDashboard: (name: string) => `Dashboard von ${name} öffnen`,
      openDashboardTitle: "Dashboard öffnen · Erfassung nicht verfügbar",
      dashboardFailed: "Das Dashboard des Anbieters konnte nicht geöffnet werden.",
      localAccess: "Tessaline liest die Dateien dieses Anbieters auf diesem Computer. Nichts wird über das Netzwerk gesendet.",
      cliAccess: (name: string) => `Tessaline führt das installierte Befehlszeilenwerkzeug ${name} aus, um Ihre Nutzung zu lesen.`,
      apiAccess: (hosts: string) => `Schreibgeschützte Anfragen gehen an ${hosts}.`,
      label: "Kontobezeichnung",
      acknowledge: "Die schreibgeschützte Nutzungsverbindung dieses Anbieters erlauben.",
      localStorage: "Es wird kein Schlüssel gespeichert.",
      cliStorage: "Es wird kein Schlüssel gespeichert; das Werkzeug verwaltet seine eigene Anmeldung.",
      apiStorage: "Der Schlüssel wird in Ihrem Schlüsselbund aufbewahrt, nie in den Einstellungen.",
      checking: "Anbieter wird geprüft …",
      failed: "Dieser Anbieter konnte nicht verbunden werden.",
      amounts: (name: string) => `Von ${name} gemeldete Beträge`,
      readingNamed: (name: string) => `Nutzung von ${name} wird gelesen …`,
      cachedFrom: (time: string) => `Zwischengespeicherte Nutzung von ${time}.`,
      cachedExpired: "Der zwischengespeicherte Wert ist abgelaufen.",
      reportedBy: (name: string, time: string) =>
        `Gemeldet von ${name} · ${time}. Guthaben und Credits sind von den lokalen Schätzungen des Token-Werts getrennt.`,
      dashboard: "Nutzungs-Dashboard",
      retry: "Wiederholen",
    },
    legal: {
      title: "Bevor Sie verbinden",
      intro:
        "Tessaline liest Ihre KI-Kontingente auf diesem Computer mit den Anmeldungen, die Sie bereits verwenden. Bitte lesen Sie zuerst die Lizenz und die Datenschutzinformationen.",
      agree: "Ich stimme der Lizenz für den persönlichen Gebrauch zu und habe die Datenschutzinformationen gelesen.",
      accept: "Zustimmen und fortfahren",
      quit: "Beenden",
      quitFailed: "Beenden Sie Tessaline über das Menü in der Systemleiste.",
      license: "Vollständige Lizenz lesen",
      privacy: "Datenschutz und lokale Daten",
      notices: "Lizenzen von Drittanbietern und Quellen",
      noticesLoading: "Hinweise werden geladen …",
      noticesFailed:
        "Die Hinweise konnten nicht geladen werden. Siehe THIRD_PARTY_NOTICES.txt, die der Anwendung beiliegt.",
      noticesRegion: "Hinweise zu Drittanbietern",
      kilobytes: (n: number) => `${formatNumber(n)} KB`,
      showing: (shown: string, total: string) => `${shown} von ${total} angezeigt`,
      showMore: "Mehr anzeigen",
    },
    renderFailure: {
      heading: "Etwas ist schiefgelaufen.",
      body: "Tessaline konnte dieses Panel nicht anzeigen. Ihre Einstellungen und Verbindungen sind unverändert. Laden Sie neu, um es erneut zu versuchen.",
      reload: "Neu laden",
    },
  },
  settings: {
    panelResizeFailed: "Die Größe des Panels konnte nicht geändert werden.",
    startup: {
      heading: "Beim Anmelden starten",
      toggle: "Tessaline beim Anmelden öffnen",
      description:
        "Wird beim ersten Start der installierten App eingeschaltet. Startet unauffällig in der Systemleiste. Sie können es hier ausschalten; diese Einstellung des Computers wird beim Import von Einstellungen nicht übernommen.",
      readFailed: "Die Starteinstellung des Systems ist nicht verfügbar. Versuchen Sie es erneut.",
      on: "Tessaline startet, wenn Sie sich anmelden.",
      off: "Start beim Anmelden ausgeschaltet.",
      notConfirmed: "Das System hat die gewünschte Starteinstellung nicht bestätigt.",
      changeFailed: "Die Starteinstellung des Systems konnte nicht geändert werden. Prüfen Sie die Berechtigungen und versuchen Sie es erneut.",
      retry: "Starteinstellung erneut prüfen",
    },
    pinned: {
      heading: "Panel geöffnet lassen",
      toggle: "Nutzung über anderen Apps sichtbar halten",
      description:
        "Das Panel bleibt offen, wenn der Fokus zu einer anderen App wechselt. Klicken Sie auf das Symbol in der Systemleiste, um es auszublenden. Wird beim Beenden von Tessaline ausgeschaltet.",
      readFailed: "Die Panel-Einstellung ist nicht verfügbar.",
      changeFailed: "Die Panel-Einstellung konnte nicht geändert werden. Versuchen Sie es erneut.",
      retry: "Panel-Einstellung erneut prüfen",
    },
    shortcut: {
      heading: "Tastenkürzel",
      description:
        "Öffnet Tessaline aus jeder App. Verwendet Strg. Anfangs aus; bereits belegte Kombinationen bleiben bei der anderen App.",
      modifiers: "Zusatztasten",
      modifiersLabel: "Zusatztasten des Kürzels",
      shift: "Strg+Umschalt",
      alt: "Strg+Alt",
      letter: "Buchstabe",
      letterLabel: "Buchstabe des Kürzels",
      apply: "Kürzel übernehmen",
      remove: "Kürzel entfernen",
      active: (shortcut: string) => `Aktiv: ${shortcut}`,
      none: "Kein Tastenkürzel aktiv.",
      chooseOnDesktop: "Ihr Desktop bittet Sie, die Tasten in seinen eigenen Tastenkürzel-Einstellungen zu wählen. Danach öffnen sie Tessaline.",
      waitingForDesktop: (shortcut: string) => `Warten auf Ihren Desktop, der ${shortcut} noch nicht zugewiesen hat. Sobald er es tut, öffnen die Tasten Tessaline.`,
      notSaved: "Das Kürzel wurde für diese Sitzung geändert, konnte aber nicht dauerhaft gespeichert werden.",
      failed: "Das Kürzel konnte nicht geändert werden. Versuchen Sie es erneut.",
    },
    diagnostics: {
      heading: "Diagnose",
      export: "Diagnose exportieren",
      refresh: "Diagnose aktualisieren",
      clear: "Diagnoseverlauf löschen",
      preview: "Diagnosevorschau",
      saved: "Diagnose lokal gespeichert. Es wurde nichts gesendet.",
      cancelled: "Export abgebrochen.",
      failed: "Die Diagnose konnte nicht gespeichert werden. Exportieren Sie sie erneut.",
      refreshed: "Diagnose-Momentaufnahme aktualisiert.",
      cleared: "Aktuelle Diagnosezeiten aus dem Speicher gelöscht.",
    },
    refresh: {
      heading: "Automatisch aktualisieren",
      description: "Halten Sie Ihre Kontingente aktuell.",
      minutes: (n: number) => `${formatNumber(n)} Min.`,
      hour: "1 Std.",
    },
    usageMode: {
      heading: "Nutzungsmodus",
      description: "Wählen Sie, was die Balken zeigen.",
      left: "Übrig",
      used: "Verbraucht",
    },
    trayMetric: {
      heading: "Kontingent in der Systemleiste",
      description: "Wählen Sie, welches gemeldete Kontingent angezeigt wird. Sonst wird das erste verfügbare Zeitfenster verwendet.",
      session: "Sitzung",
      weekly: "Woche",
      lowest: "Geringster Rest",
    },
    trayProviders: {
      heading: "Anbieter in der Systemleiste",
      description:
        "Den geöffneten Anbieter zeigen oder mehrere nebeneinander in der Reihenfolge der Seitenleiste. Zwischengespeicherte Werte erscheinen abgeblendet.",
      one: "Einer",
      upTo: (n: number) => `Bis zu ${formatNumber(n)}`,
    },
    trayPin: {
      heading: "Anzeige in der Systemleiste festlegen",
      account: "Konto",
      follow: "Aktueller Ansicht folgen",
      unavailable: "Nutzung nicht verfügbar",
      window: "Kontingent-Zeitfenster",
      allowance: "Kontingent in der Systemleiste",
    },
    pacing: {
      heading: "Nutzungsprognose",
      toggle: "Tempo zeigen, wenn die Dauer des Zeitfensters bekannt ist",
      description:
        "Eine lineare Schätzung aus der bisherigen Nutzung. Arbeitsweisen können sich ändern; dies ist kein zugesagtes Kontingent.",
    },
    spacing: {
      heading: "Abstände der Übersicht",
      toggle: "Kompakte Übersicht",
      description: "Dieselben Werte mit weniger Abstand zwischen Anbietern und Kontingentzeilen.",
    },
    resetStyle: {
      heading: "Zurücksetzungs-Timer",
      description: "Countdown oder Datum und Uhrzeit.",
      relative: "Relativ",
      absolute: "Absolut",
    },
    timeFormat: { heading: "Zeitformat", auto: "Automatisch", hours: (n: number) => `${formatNumber(n)} Stunden` },
    theme: {
      heading: "Erscheinungsbild",
      description: "„System“ folgt automatisch Ihrem Gerät.",
      system: "System",
      light: "Hell",
      dark: "Dunkel",
      systemLabel: "System-Design",
      lightLabel: "helles Design",
      darkLabel: "dunkles Design",
    },
    providers: {
      heading: "Anbieter",
      description: "Anbieter zeigen, ausblenden und anordnen.",
      up: (name: string) => `${name} nach oben`,
      down: (name: string) => `${name} nach unten`,
      manage: "Verbindungen verwalten",
      more: "Weitere Verbindungen finden Sie unter „Weitere Anbieter“.",
    },
    layout: {
      heading: "Layout der Übersicht",
      description:
        "Die Übersichtskarten starten zugeklappt. Klicken Sie auf die Überschrift eines Anbieters, um seine Karte auf- oder zuzuklappen. Anzeigen, Beträge und Warnungen bleiben sichtbar; Detailseiten behalten ihr volles Layout.",
      restore: "Layout der Übersicht wiederherstellen",
      restoreNote:
        "Klappt die Karten zu und setzt die Anbieterreihenfolge und das Kontingent in der Systemleiste zurück. Design, Sichtbarkeit, Abstände, Aktualisierung, Warnungen, Benachrichtigungen und Verbindungen bleiben erhalten.",
      restored: "Übersichtskarten zugeklappt, Anbieterreihenfolge und Kontingent in der Systemleiste wiederhergestellt.",
      undo: "Zurücksetzen des Übersichtslayouts rückgängig machen",
      undone: "Vorheriges Layout der Übersicht wiederhergestellt.",
    },
    backup: {
      heading: "Sicherung der Einstellungen",
      description:
        "Anzeigeeinstellungen exportieren oder wiederherstellen, einschließlich Sichtbarkeit und Reihenfolge der Anbieter. Verbindungen, lokale Konten, Warnungen und Zustimmung bleiben auf diesem Gerät.",
      export: "Einstellungen exportieren",
      import: "Einstellungen importieren",
      file: "Einstellungsdatei",
      exported: "Einstellungen exportiert.",
      cancelled: "Export abgebrochen.",
      exportFailed: "Die Einstellungen konnten nicht gespeichert werden. Versuchen Sie den Export erneut.",
      importCancelled: "Import abgebrochen.",
      refused:
        "Wählen Sie eine gültige JSON-Einstellungsdatei von Tessaline mit höchstens 64 KiB. Es wurden keine Einstellungen geändert.",
      title: "Anzeigeeinstellungen importieren?",
      willChange: "Diese Einstellungen werden geändert:",
      matches: "Diese Datei entspricht Ihren aktuellen Anzeigeeinstellungen.",
      kept: "Ihre Verbindungen, lokalen Konten, Warnungen und Datenschutzentscheidungen bleiben erhalten. Durch diesen Import wird kein Anbieter verbunden.",
      apply: "Einstellungen übernehmen",
      imported: "Anzeigeeinstellungen importiert. Verbindungen, Warnungen und Zustimmung wurden beibehalten.",
      undo: "Import der Einstellungen rückgängig machen",
      undone: "Vorherige Anzeigeeinstellungen wiederhergestellt.",
      fields: {
        theme: "Erscheinungsbild",
        remaining: "Nutzungsmodus",
        refreshMinutes: "Aktualisierungsintervall",
        enabled: "Sichtbarkeit der Anbieter",
        resetStyle: "Zurücksetzungs-Timer",
        timeFormat: "Zeitformat",
        providerOrder: "Anbieterreihenfolge",
        historyDays: "Verlaufszeitraum",
        pacing: "Nutzungsprognose",
        compactOverview: "Abstände der Übersicht",
        trayMetric: "Kontingent in der Systemleiste",
      },
    },
    alerts: {
      heading: "Eigene Nutzungswarnungen",
      description:
        "Warnungen in der App aus aktuellen Kontingenten verbundener Anbieter, solange Tessaline läuft. Claude erfordert den Live-Nutzungszugriff. Zwischengespeicherte, abgelaufene, lokale Verlaufs- und Demowerte lösen keine Warnungen aus.",
      region: "Nutzungswarnungen",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name}: ${label} ist zu ${used}\u00a0% verbraucht (Warnung bei ${threshold}\u00a0%).`,
      dismiss: "Schließen",
      dismissLabel: (message: string) => `${message} schließen`,
      provider: "Anbieter",
      threshold: "Warnen bei % verbraucht",
      add: "Warnung hinzufügen",
      rule: (name: string, threshold: string) => `${name} · ${threshold}\u00a0% verbraucht`,
      remove: "Entfernen",
      removeLabel: (name: string, threshold: string) => `Warnung für ${name} bei ${threshold}\u00a0% entfernen`,
    },
    notifications: {
      heading: "Desktop-Benachrichtigungen",
      toggle: "Nutzungsbenachrichtigungen senden",
      intro: (status: string) =>
        `${status} Benachrichtigungen nennen den Anbieter, den Namen des Kontingents und das Ereignis, ohne Kontonamen. Ob sie erscheinen, bestimmen der Modus „Nicht stören“ und die Benachrichtigungseinstellungen des Systems.`,
      status: {
        preview: "Verfügbar in der installierten Desktop-App.",
        unavailable: "Die Benachrichtigungseinstellungen des Systems sind nicht verfügbar.",
        authorized: "Benachrichtigungen vom System erlaubt.",
        provisional: "Ihr Desktop erlaubt stille Benachrichtigungen.",
        denied: "Benachrichtigungen in den Systemeinstellungen blockiert.",
        notDetermined: "Schalten Sie sie ein, um die Erlaubnis des Systems anzufordern.",
        checking: "Benachrichtigungseinstellungen werden geprüft …",
      },
      low: "Weniger als 10\u00a0% Kontingent übrig",
      thresholds: "Schwellen eigener Nutzungswarnungen",
      pace: "Tempo nähert sich dem Limit oder überschreitet es",
      reset: "Vor der Zurücksetzung erinnern",
      resetLabel: "Erinnerung vor der Zurücksetzung",
      off: "Aus",
      details:
        "Jede Benachrichtigung wird einmal pro Kontingent-Zeitfenster gesendet und erst nach dessen Zurücksetzung wieder. Höchstens drei Benachrichtigungen werden zusammen gesendet, höchstens einmal pro Minute. Zwischengespeicherte, Beispiel-, lokale Verlaufs- und veraltete Werte lösen nie eine Benachrichtigung aus.",
      deniedHelp:
        "Benachrichtigungen von Tessaline sind in den Benachrichtigungseinstellungen des Systems ausgeschaltet. Erlauben Sie sie dort und prüfen Sie dann erneut.",
      openSettings: "Benachrichtigungseinstellungen öffnen",
      recheck: "Benachrichtigungseinstellungen erneut prüfen",
      history: "Benachrichtigungsverlauf",
      historyDescription:
        "Tessaline merkt sich, welche Benachrichtigungen angefordert wurden, damit keine im selben Kontingent-Zeitfenster wiederholt wird. Nach dem Löschen können noch fällige Benachrichtigungen erneut gesendet werden, und pausierte Benachrichtigungen werden fortgesetzt.",
      clearHistory: "Benachrichtigungsverlauf löschen",
      notSaved: "Die Benachrichtigungseinstellungen konnten nicht gespeichert werden. Versuchen Sie es erneut.",
      readFailed: "Die Benachrichtigungseinstellungen des Systems konnten nicht gelesen werden. Versuchen Sie es erneut.",
      notAllowed:
        "Benachrichtigungen sind nicht erlaubt. Erlauben Sie Tessaline in den Benachrichtigungseinstellungen des Systems und prüfen Sie dann erneut.",
      requestFailed:
        "Die Berechtigung für Benachrichtigungen konnte nicht angefordert werden. Prüfen Sie die Benachrichtigungseinstellungen des Systems und versuchen Sie es erneut.",
      storageFailed:
        "Der Benachrichtigungsverlauf konnte nicht gelesen oder gespeichert werden. Benachrichtigungen pausiert: Geben Sie Speicherplatz frei oder löschen Sie den Verlauf und versuchen Sie es dann erneut.",
      clearFailed:
        "Der Benachrichtigungsverlauf konnte nicht gelöscht werden. Prüfen Sie den verfügbaren Speicherplatz und versuchen Sie es erneut.",
      openFailed: "Wählen Sie in den Systemeinstellungen „Benachrichtigungen“ und erlauben Sie Tessaline.",
      paused: (reason: string) =>
        `${reason} Benachrichtigungen pausiert; löschen Sie den Verlauf, um fehlgeschlagene Warnungen erneut zu versuchen.`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "5 Std. rollierend",
  "A private Claude renewal workspace could not be created.":
    "Ein privater Arbeitsbereich für die Claude-Erneuerung konnte nicht angelegt werden.",
  "A private Codex token session could not be created.":
    "Eine private Codex-Token-Sitzung konnte nicht angelegt werden.",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "Eine sichere Verbindung zum Anbieter konnte nicht bestätigt werden. Wenn HTTPS-Prüfung eines Virenscanners, ein Netzwerkfilter oder ein Proxy den Datenverkehr untersucht, stellen Sie sicher, dass Ihr Betriebssystem dessen Zertifikat als vertrauenswürdig einstuft, und versuchen Sie es erneut.",
  "API key":
    "API-Schlüssel",
  "Access token":
    "Zugriffstoken",
  "Account balance":
    "Kontoguthaben",
  "Account lifetime spend":
    "Kontoausgaben gesamt",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "Kontokontingent, das die get_usage_info-Steuerungsanfrage der Qoder CLI meldet. Es wird kein Prompt gesendet, und Sitzungs-Credits werden nicht zur Kontonutzung addiert. Qoder verwaltet seine Anmeldung selbst. Zurücksetzungszeit und Dollarumrechnung werden nicht abgeleitet.",
  "Account token could not be secured.":
    "Das Konto-Token konnte nicht sicher gespeichert werden.",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "Kontoweite Go-Limits, die OpenCode meldet. Zen-Guthaben und der lokale Anfrageverlauf gehören nicht zu dieser Verbindung.",
  "Add-on allowance":
    "Zusatzkontingent",
  "Agent usage":
    "Agent-Nutzung",
  "Agentic research remaining":
    "Agentische Recherche übrig",
  "Antigravity OAuth access token":
    "Antigravity-OAuth-Zugriffstoken",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "Übersicht des Cloud-Code-Produktionskontingents von Antigravity mit einem angegebenen OAuth-Zugriffstoken. Fehlende Pools bleiben nicht verfügbar. Argon bleibt getrennt; kein Ersatzmodell, keine Suche nach lokalen Ports und keine OAuth-Erneuerung. Der Tarif wird nicht abgeleitet.",
  "Argon weekly":
    "Argon wöchentlich",
  "Available requests":
    "Verfügbare Anfragen",
  "Balance":
    "Guthaben",
  "Billing-period energy":
    "Energie im Abrechnungszeitraum",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "Kontingent des BytePlus Coding Plan aus der aktiven Ark-CLI-Identität. Persönliche und zugewiesene Team-Plätze bleiben getrennt; keine Abfrage aller Plätze durch Admins und keine Dollar- oder Token-Schätzung. Die CLI verwaltet ihre Anmeldung; Tessaline ändert nie das Profil und startet keine Anmeldung.",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "Zwischengespeichertes Kiro-IDE-Kontingent zum gespeicherten Zeitpunkt, höchstens 15 Minuten gültig. Öffnen Sie das Konto-Dashboard von Kiro, um es zu aktualisieren. Kein Lesen von Anmeldedaten, keine Token-Aktualisierung und keine Live-Anfrage.",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "Zwischengespeichertes Kontingent der zuletzt aktualisierten JetBrains-IDE zum Zeitpunkt der letzten Dateiänderung. Aktualisieren Sie AI Assistant in dieser IDE, um es zu erneuern. Mehrere IDE-Konten werden nicht zusammengefasst.",
  "Character allowance":
    "Zeichenkontingent",
  "Characters used":
    "Verbrauchte Zeichen",
  "Chat":
    "Chat",
  "Choose a 30, 90, or 365 day history window.":
    "Wählen Sie einen Verlaufszeitraum von 30, 90 oder 365 Tagen.",
  "Choose a JSON file up to 64 KiB.":
    "Wählen Sie eine JSON-Datei bis 64 KiB.",
  "Choose a local file for the export.":
    "Wählen Sie eine lokale Datei für den Export.",
  "Choose a local preferences file.":
    "Wählen Sie eine lokale Einstellungsdatei.",
  "Choose a local profile directory inside your own home folder.":
    "Wählen Sie ein lokales Profilverzeichnis in Ihrem eigenen Benutzerordner.",
  "Choose a regular JSON file.":
    "Wählen Sie eine reguläre JSON-Datei.",
  "Choose an absolute local profile directory under your home folder.":
    "Wählen Sie ein absolutes lokales Profilverzeichnis unterhalb Ihres Benutzerordners.",
  "Choose one to three usage notifications.":
    "Wählen Sie eine bis drei Nutzungsbenachrichtigungen.",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "Claude Code konnte den Nutzungszugriff noch nicht erneuern. Tessaline versucht es automatisch erneut.",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "Claude Code konnte die automatische Erneuerung nicht starten. Aktualisieren Sie die offizielle Claude Code CLI.",
  "Claude renewal is unavailable. Restart Tessaline.":
    "Die Claude-Erneuerung ist nicht verfügbar. Starten Sie Tessaline neu.",
  "Claude session":
    "Claude-Sitzung",
  "Claude subscription tokens are not supported.":
    "Claude-Abonnement-Tokens werden nicht unterstützt.",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "Claude-Abonnement-Tokens werden nicht unterstützt. Die Verbindung zum lokalen Verlauf ist optional.",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "Claude-Abonnement-Tokens werden nicht unterstützt. Nutzen Sie die optionale Verbindung zum lokalen Verlauf.",
  "Claude weekly":
    "Claude wöchentlich",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "Anfrageverlauf von Cline für VS Code bzw. der alten CLI auf diesem Gerät. Cache-Tokens werden in dieser Quelle getrennt geführt. Kontokontingent, Abrechnung und Kontozugehörigkeit werden nicht abgeleitet.",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "Nur Cloud-Guthaben. Teammitglieder können diese Guthaben gemeinsam nutzen. Lokale Modelle werden nicht gezählt.",
  "Cloud project ID":
    "Cloud-Projekt-ID",
  "Codex app-server initialization failed. Update the official CLI.":
    "Initialisierung des Codex-App-Servers fehlgeschlagen. Aktualisieren Sie die offizielle CLI.",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "Codex hat das Konto-Token nicht angenommen. Prüfen Sie Token und Konto-ID und aktualisieren Sie bei Bedarf die offizielle CLI.",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "Codex konnte keine Kontingente lesen. Melden Sie sich mit der offiziellen CLI an; Konten nur mit API-Schlüssel liefern möglicherweise keine Tarifkontingente.",
  "Codex quota lookup timed out. Local history is still available.":
    "Zeitüberschreitung bei der Codex-Kontingentabfrage. Der lokale Verlauf ist weiterhin verfügbar.",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "Anfragekontingente des Coding Plan aus der gewählten regionalen Konsole. Das Fünf-Stunden-Kontingent wird fortlaufend wieder aufgefüllt. Token Plan, Abrechnung nach Modell-Tokens und andere Regionen sind ausgenommen; keine Erneuerung von Anmeldedaten.",
  "Completions":
    "Vervollständigungen",
  "Credit balance":
    "Credit-Guthaben",
  "Credits":
    "Credits",
  "Credits remaining":
    "Verbleibende Credits",
  "Current overage":
    "Aktuelle Überschreitung",
  "Cursor models":
    "Cursor-Modelle",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "Cursor hat eine nicht unterstützte Anmeldung geliefert. Melden Sie sich in Cursor erneut an oder verbinden Sie ein Kontozugriffstoken.",
  "Cursor's decrypted sign-in is not supported.":
    "Die entschlüsselte Anmeldung von Cursor wird nicht unterstützt.",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "Die verschlüsselte Anmeldung von Cursor ist fehlerhaft. Melden Sie sich in Cursor erneut an.",
  "Cursor's encrypted sign-in version is not supported.":
    "Die Version der verschlüsselten Anmeldung von Cursor wird nicht unterstützt.",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "Die lokale Anmeldung von Cursor konnte nicht geöffnet werden. Schließen Sie Cursor, öffnen Sie es erneut und versuchen Sie es noch einmal.",
  "Cursor's sign-in database is unavailable.":
    "Die Anmeldedatenbank von Cursor ist nicht verfügbar.",
  "Cursor's sign-in key could not be derived.":
    "Der Anmeldeschlüssel von Cursor konnte nicht abgeleitet werden.",
  "DIEM balance":
    "DIEM-Guthaben",
  "Daily":
    "Täglich",
  "DeepSeek reports insufficient balance for API calls.":
    "DeepSeek meldet unzureichendes Guthaben für API-Aufrufe.",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "Duck.ai bietet noch keine Nutzungsdaten, die Tessaline lesen kann.",
  "Edit prediction limit":
    "Limit für Bearbeitungsvorhersagen",
  "Edit predictions":
    "Bearbeitungsvorhersagen",
  "Edit predictions used":
    "Genutzte Bearbeitungsvorhersagen",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "Aktivieren Sie die Live-Nutzung von Claude unter „Verbindungen“, um Live-Limits zu lesen. Der lokale Verlauf bleibt verfügbar.",
  "Energy remaining":
    "Verbleibende Energie",
  "Enter a valid account access token without spaces or line breaks.":
    "Geben Sie ein gültiges Kontozugriffstoken ohne Leerzeichen oder Zeilenumbrüche ein.",
  "Enter a valid provider API key or access token without whitespace.":
    "Geben Sie einen gültigen API-Schlüssel oder ein gültiges Zugriffstoken des Anbieters ohne Leerraum ein.",
  "Enter a valid provider project or account ID.":
    "Geben Sie eine gültige Projekt- oder Konto-ID des Anbieters ein.",
  "Enter an account access token, not an API key.":
    "Geben Sie ein Kontozugriffstoken ein, keinen API-Schlüssel.",
  "Enter the provider access token and its project or account ID.":
    "Geben Sie das Zugriffstoken des Anbieters und seine Projekt- oder Konto-ID ein.",
  "Enter your positive numeric Zed user ID.":
    "Geben Sie Ihre positive numerische Zed-Benutzer-ID ein.",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "Experimenteller Endpunkt für Verbraucher-Ratenlimits mit einem angegebenen Kontozugriffstoken. API-Abrechnungsguthaben, das Auslesen von Anmeldedaten aus Browser oder App und das Umgehen von Sicherheitsabfragen sind nicht enthalten. Gesamtkontingent und Zurücksetzungszeit werden nicht abgeleitet.",
  "External or custom XML entities are not supported.":
    "Externe oder benutzerdefinierte XML-Entitäten werden nicht unterstützt.",
  "Extra balance":
    "Zusatzguthaben",
  "Extra usage balance":
    "Guthaben für Zusatznutzung",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "Limits der Standardorganisation bei Factory aus einem ausdrücklich angegebenen Zugriffstoken. Keine Aktualisierung von Anmeldedaten, keine Suche nach lokalen Anmeldungen und kein Rückgriff auf alte Token-Pools.",
  "Fireworks API key":
    "Fireworks-API-Schlüssel",
  "Fireworks account ID":
    "Fireworks-Konto-ID",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "Bewertete Abrechnungsübersicht von Fireworks für die letzten 30 UTC-Tage einschließlich heute. Tageskosten können verspätet eintreffen. Dies ist weder ein Credit-Guthaben noch ein Fire-Pass-Kontingent oder eine bezahlte Rechnung und wird nicht zu den lokalen Kostenschätzungen addiert.",
  "Free":
    "Kostenlos",
  "Free allowance":
    "Kostenloses Kontingent",
  "Free balance":
    "Kostenloses Guthaben",
  "Free credit allowance":
    "Kostenloses Credit-Kontingent",
  "Free credits remaining":
    "Verbleibende Gratis-Credits",
  "Free tier":
    "Gratisstufe",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "Gemini-Code-Assist-Kontingent für das angegebene OAuth-Token und Cloud-Projekt. Modell-Buckets bleiben getrennt. Keine Ableitung, kein Projekt-Onboarding und keine Erneuerung von Anmeldedaten.",
  "Gemini OAuth access token":
    "Gemini-OAuth-Zugriffstoken",
  "GitHub OAuth access token":
    "GitHub-OAuth-Zugriffstoken",
  "Granted credits":
    "Gewährte Credits",
  "Included balance":
    "Inklusivguthaben",
  "Individual credits":
    "Persönliche Credits",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "Installieren Sie die offizielle BytePlus Ark CLI und melden Sie sich dort an, bevor Sie verbinden.",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "Installieren Sie die offizielle Codex CLI und melden Sie sich dort an, um Kontingente zu lesen. Der lokale Verlauf funktioniert weiterhin.",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "Installieren Sie die offizielle Codex CLI, um ein angegebenes Konto-Token zu verwenden. Eine CLI-Anmeldung oder ein lokaler Verlauf ist nicht nötig.",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "Installieren Sie die offizielle Qoder CLI, melden Sie sich dort an und verbinden Sie dann erneut.",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "Installieren Sie die offizielle native Claude Code CLI, um den Nutzungszugriff automatisch zu erneuern.",
  "Invalid panel resize request":
    "Ungültige Anfrage zur Panelgröße",
  "Invalid usage notification.":
    "Ungültige Nutzungsbenachrichtigung.",
  "Invalid usage wake request.":
    "Ungültige Anfrage zum Aufwecken für Nutzung.",
  "Key allowance":
    "Schlüsselkontingent",
  "Key remaining allowance":
    "Verbleibendes Schlüsselkontingent",
  "Key spend this month":
    "Schlüsselausgaben diesen Monat",
  "Key spend this week":
    "Schlüsselausgaben diese Woche",
  "Key spend today":
    "Schlüsselausgaben heute",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "Kimi hat widersprüchliche Kontingentfelder geliefert. Live-Zähler werden angezeigt; widersprüchliche Anteile werden ausgelassen.",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "Kiro hat kein datiertes gespeichertes Kontingent. Öffnen Sie zuerst das Konto-Dashboard.",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "Kiro hat kein unterstütztes, nicht abgelaufenes gespeichertes Kontingent. Es wurde kein Nullkontingent angenommen.",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "Das gespeicherte Kiro-Kontingent ist älter als 15 Minuten oder hat einen Zeitstempel in der Zukunft. Aktualisieren Sie das Konto-Dashboard in Kiro.",
  "Labs remaining":
    "Labs übrig",
  "Last 30 days":
    "Letzte 30 Tage",
  "Legacy credit allowance":
    "Altes Credit-Kontingent",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "Daten alter Credit-Konten aus der schreibgeschützten Nutzungsabfrage von Warp. Konten mit Dollarabrechnung stellen diese Felder möglicherweise nicht bereit. Arbeitsbereichs- und Benutzerzuteilungen werden nicht zusammengefasst; Credits werden nicht in Dollar umgerechnet.",
  "Legacy credits used":
    "Genutzte alte Credits",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "Lokale Nutzungsdaten konnten nicht ausgewertet werden. Es wurde keine Nullnutzung angenommen.",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "Microsoft Copilot bietet noch keine Nutzungsdaten, die Tessaline lesen kann.",
  "Missing IDE quota allowance.":
    "Kontingent der IDE fehlt.",
  "Missing IDE quota usage.":
    "Kontingentnutzung der IDE fehlt.",
  "Monthly":
    "Monatlich",
  "Monthly cap":
    "Monatslimit",
  "Monthly characters":
    "Zeichen pro Monat",
  "Monthly credits remaining":
    "Verbleibende Monats-Credits",
  "Monthly included credits":
    "Monatlich enthaltene Credits",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "Geräteverlauf von Muse: gemeldete total_tokens, sofern vorhanden, sonst nur aufgezeichnete input_tokens + output_tokens. Cache- und Reasoning-Felder werden nie gesondert addiert. Dies ist kein Abonnementkontingent und keine Rechnung.",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "Neuralwatt meldet kein aktives Abonnement. Verfügbare Guthaben werden angezeigt.",
  "No JetBrains IDE settings were found.":
    "Es wurden keine JetBrains-IDE-Einstellungen gefunden.",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "Für diese Konsolenanmeldung und Region wurde keine aktive Coding-Plan-Nutzung geliefert. Es wurde kein Kontingent abgeleitet.",
  "No active Cursor allowance is available for this account.":
    "Für dieses Konto ist kein aktives Cursor-Kontingent verfügbar.",
  "No bounded saved Kiro quota was found.":
    "Es wurde kein begrenztes gespeichertes Kiro-Kontingent gefunden.",
  "No key required":
    "Kein Schlüssel nötig",
  "No local usage files could be read.":
    "Es konnten keine lokalen Nutzungsdateien gelesen werden.",
  "No readable Kiro IDE state was found.":
    "Es wurde kein lesbarer Kiro-IDE-Zustand gefunden.",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "Es wurde kein lesbares lokales Nutzungsverzeichnis gefunden. Öffnen Sie den Anbieter und erzeugen Sie zuerst etwas Nutzung.",
  "No recorded session files were found. Use the provider first.":
    "Es wurden keine aufgezeichneten Sitzungsdateien gefunden. Verwenden Sie zuerst den Anbieter.",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "Es wurde kein gespeichertes AI-Assistant-Kontingent gefunden. Öffnen Sie zuerst AI Assistant in Ihrer IDE.",
  "No saved token. Add a connection in Connections.":
    "Kein gespeichertes Token. Fügen Sie unter „Verbindungen“ eine Verbindung hinzu.",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "Es wurden keine unterstützten lokalen Nutzungsdateien gefunden. Öffnen Sie den Anbieter und erzeugen Sie zuerst etwas Nutzung.",
  "No supported provider profile was found in that directory.":
    "In diesem Verzeichnis wurde kein unterstütztes Anbieterprofil gefunden.",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "Es wurde keine unterstützte Cline-Nutzung auf Anfrageebene gefunden. Aktuelle SDK-Sitzungsformate und zusammengefasste gelöschte Anfragen werden nicht als Tagesnutzung gewertet.",
  "Not available yet":
    "Noch nicht verfügbar",
  "Notification permission could not be requested.":
    "Die Berechtigung für Benachrichtigungen konnte nicht angefordert werden.",
  "Notification settings could not be read.":
    "Die Benachrichtigungseinstellungen konnten nicht gelesen werden.",
  "On-demand":
    "Nach Bedarf",
  "On-demand (team)":
    "Nach Bedarf (Team)",
  "Open the installed app before enabling Start at login.":
    "Öffnen Sie die installierte App, bevor Sie „Beim Anmelden starten“ aktivieren.",
  "Opus":
    "Opus",
  "Orb usage":
    "Orb-Nutzung",
  "Organization allowance":
    "Organisationskontingent",
  "Other models":
    "Andere Modelle",
  "Paid balance":
    "Bezahltes Guthaben",
  "Panel positioning failed":
    "Panel konnte nicht positioniert werden",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "Unvollständiger Cline-Anfrageverlauf. Zusammengefasste gelöschte oder Subagent-Zeilen ohne ursprüngliches Anfragedatum sind ausgenommen. Kontokontingent und Abrechnung werden nicht abgeleitet.",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "Unvollständiger Geräteverlauf: Einige Einträge konnten nicht gelesen werden. Kontokontingent und Abrechnungsstatus werden nicht abgeleitet.",
  "Pay as you go":
    "Nutzungsbasiert",
  "Pay-as-you-go cap":
    "Limit nutzungsbasiert",
  "Personal":
    "Persönlich",
  "Personal credits used":
    "Genutzte persönliche Credits",
  "Plan allowance":
    "Tarifkontingent",
  "Pro":
    "Pro",
  "Pro trial":
    "Pro-Testversion",
  "Provider credential could not be secured.":
    "Die Anmeldedaten des Anbieters konnten nicht sicher gespeichert werden.",
  "Purchased credits":
    "Gekaufte Credits",
  "Purchased credits remaining":
    "Verbleibende gekaufte Credits",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "Qoder konnte die Kontonutzung nicht lesen. Öffnen Sie Qoder und prüfen Sie die Anmeldung.",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "Qoder hat seine Ausgabe geschlossen, ohne die Nutzung zu liefern. Aktualisieren Sie Qoder und versuchen Sie es dann erneut.",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "Qoder ist abgestürzt oder wurde beendet, bevor die Nutzung geliefert wurde. Versuchen Sie es erneut, oder installieren Sie Qoder neu, falls es wieder passiert.",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "Qoder hat die Nutzung nicht rechtzeitig geliefert. Öffnen Sie Qoder, melden Sie sich an und versuchen Sie es erneut.",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "Qoder wurde beendet, ohne die Nutzung zu liefern. Starten Sie Qoder in einem Terminal, um die Anmeldung zu prüfen, und versuchen Sie es dann erneut.",
  "Qoder input is unavailable.":
    "Die Eingabe für Qoder ist nicht verfügbar.",
  "Qoder output is unavailable.":
    "Die Ausgabe von Qoder ist nicht verfügbar.",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "Qoder hat eine interaktive Aktion angefordert. Öffnen Sie Qoder separat; Tessaline bestätigt weder Werkzeuge noch Anmeldeaktionen.",
  "Qoder returned an unsupported usage response.":
    "Qoder hat eine nicht unterstützte Nutzungsantwort geliefert.",
  "Qoder returned too many unrelated control messages.":
    "Qoder hat zu viele fremde Steuerungsnachrichten geliefert.",
  "Qoder's usage request could not be sent.":
    "Die Nutzungsanfrage an Qoder konnte nicht gesendet werden.",
  "Qoder's usage response could not be read.":
    "Die Nutzungsantwort von Qoder konnte nicht gelesen werden.",
  "Qoder's usage response exceeds the read limit.":
    "Die Nutzungsantwort von Qoder überschreitet das Leselimit.",
  "Queries remaining":
    "Verbleibende Abfragen",
  "Rated billing line items":
    "Bewertete Abrechnungsposten",
  "Rated cost · 30 UTC days":
    "Bewertete Kosten · 30 UTC-Tage",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "Schreibgeschützter Amp-Guthaben-RPC. Gerundete Erneuerungstage und Auffüllraten sind keine genauen Zurücksetzungszeiten.",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "Liest das KI-Kontingent, das JetBrains-IDEs auf diesem Computer speichern.",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "Liest die Anfragekontingente der Gemini CLI Ihres Google-Cloud-Projekts mit Ihrem OAuth-Zugriffstoken.",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "Liest das Kontoguthaben Ihres DeepSeek-API-Schlüssels in jeder Währung, die das Konto führt.",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "Liest die Guthaben und Ratenlimits, die Venice für Ihren API-Schlüssel meldet.",
  "Reads the billing summary of your Fireworks account.":
    "Liest die Abrechnungsübersicht Ihres Fireworks-Kontos.",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "Liest das Zeichenkontingent Ihres ElevenLabs-Abonnements und wann es sich erneuert.",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "Liest das Credit-Guthaben und die Ausgaben Ihres Vercel-AI-Gateway-Teams.",
  "Reads the credits and limits of your Grok plan.":
    "Liest die Credits und Limits Ihres Grok-Tarifs.",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "Liest die Credits und Anfragezahlen, die CrofAI für Ihren API-Schlüssel meldet.",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "Liest die Credits und das Abonnementkontingent Ihres Nous-Portal-Kontos.",
  "Reads the credits and subscription of your Command Code account.":
    "Liest die Credits und das Abonnement Ihres Command-Code-Kontos.",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "Liest die Credits Ihrer Kiro-Anmeldung aus den Dateien, die Kiro auf diesem Computer speichert.",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "Liest die Kontingente für Bearbeitungsvorhersagen und Prompts Ihres Zed-Tarifs.",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "Liest die Energie- und Anfragekontingente Ihres Neuralwatt-Tarifs.",
  "Reads the free allowance and credit balance of your Amp account.":
    "Liest das kostenlose Kontingent und das Credit-Guthaben Ihres Amp-Kontos.",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "Liest die Modellkontingente Ihrer Antigravity-Anmeldung mit deren OAuth-Zugriffstoken.",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "Liest die Kontingente für Premium-Anfragen und Chat Ihres GitHub-Copilot-Tarifs.",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "Liest die Prompt- und Tool-Kontingente Ihres BigModel-Coding-Tarifs.",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "Liest die Prompt- und Tool-Kontingente Ihres Z.ai-Coding-Tarifs.",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "Liest die Prompt-Credits und Kontingente Ihres Windsurf-Tarifs.",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "Liest die verbleibenden Prompts Ihres MiniMax-Coding-Tarifs auf der China-Plattform.",
  "Reads the prompts left in your MiniMax coding plan.":
    "Liest die verbleibenden Prompts Ihres MiniMax-Coding-Tarifs.",
  "Reads the query counts that Perplexity reports for your account.":
    "Liest die Abfragezahlen, die Perplexity für Ihr Konto meldet.",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "Liest die Anfragekontingente Ihres Alibaba Cloud Coding Plan.",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "Liest die Anfragekontingente Ihres Alibaba Coding Plan auf der China-Website.",
  "Reads the request allowances of your Kimi Code plan.":
    "Liest die Anfragekontingente Ihres Kimi-Code-Tarifs.",
  "Reads the request allowances of your Synthetic subscription.":
    "Liest die Anfragekontingente Ihres Synthetic-Abonnements.",
  "Reads the request limits of your Warp plan.":
    "Liest die Anfragelimits Ihres Warp-Tarifs.",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "Liest die Sitzungs- und Wochennutzung Ihres Ollama-Cloud-Tarifs.",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "Liest die Sitzungen, die pi auf diesem Computer aufzeichnet, mit ihren Token-Zahlen.",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "Liest das Ausgabenlimit Ihres OpenRouter-Schlüssels und die verbleibenden Credits des Kontos.",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "Liest den Aufgabenverlauf, den Cline auf diesem Computer aufzeichnet, mit Token-Zahlen und Kosten.",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "Liest die Token-Kontingente Ihrer in Europa gehosteten Factory-Droid-Organisation.",
  "Reads the token allowances of your Factory Droid organization.":
    "Liest die Token-Kontingente Ihrer Factory-Droid-Organisation.",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "Liest das Nutzungskontingent, das Pioneer für Ihren API-Schlüssel meldet.",
  "Reads the usage allowances of your Devin plan.":
    "Liest die Nutzungskontingente Ihres Devin-Tarifs.",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "Liest die Nutzung, die Meta Muse in seinen Dateien auf diesem Computer aufzeichnet.",
  "Reads the usage that Xal records in its files on this computer.":
    "Liest die Nutzung, die Xal in seinen Dateien auf diesem Computer aufzeichnet.",
  "Reads the usage that Zcode records in its files on this computer.":
    "Liest die Nutzung, die Zcode in seinen Dateien auf diesem Computer aufzeichnet.",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "Liest die Nutzungszeitfenster Ihres Abonnements OpenCode Go oder Go Plus.",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "Liest die Kontingente Ihres BytePlus Coding Plan über das auf diesem Computer installierte Befehlszeilenwerkzeug BytePlus Ark.",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "Liest Ihre Qoder-Credits über das auf diesem Computer installierte Befehlszeilenwerkzeug von Qoder.",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "Auf diesem Gerät in der lokalen Zeitzone aufgezeichnet. Dies ist kein Kontokontingent, keine Rechnung und kein Abonnementstatus.",
  "Reported usage":
    "Gemeldete Nutzung",
  "Request allowance":
    "Anfragekontingent",
  "Requests used":
    "Genutzte Anfragen",
  "Research remaining":
    "Recherche übrig",
  "Saved IDE allowance":
    "Gespeichertes IDE-Kontingent",
  "Saved bonus credits":
    "Gespeicherte Bonus-Credits",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "Die gespeicherte Verbindung ist gesperrt. Öffnen Sie „Verbindungen“ und wählen Sie „Gespeicherte Verbindung entsperren“.",
  "Saved credential belongs to another provider.":
    "Die gespeicherten Anmeldedaten gehören zu einem anderen Anbieter.",
  "Saved credits":
    "Gespeicherte Credits",
  "Saved provider credential could not be opened.":
    "Die gespeicherten Anmeldedaten des Anbieters konnten nicht geöffnet werden.",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "Das gespeicherte Token gehört zu einem anderen Anbieter. Verbinden Sie unter „Verbindungen“ erneut.",
  "Saved token could not be opened. Replace it in Connections.":
    "Das gespeicherte Token konnte nicht geöffnet werden. Ersetzen Sie es unter „Verbindungen“.",
  "Saved trial credits":
    "Gespeicherte Test-Credits",
  "Session":
    "Sitzung",
  "Shared weekly pool":
    "Gemeinsamer Wochenpool",
  "Sign in to Claude Code on this device, then refresh here.":
    "Melden Sie sich auf diesem Gerät bei Claude Code an und aktualisieren Sie dann hier.",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "Melden Sie sich mit Ihrem Claude-Abonnement bei Claude Code an, um Nutzungslimits zu lesen.",
  "Sign in to Cursor on this device, then try again.":
    "Melden Sie sich auf diesem Gerät bei Cursor an und versuchen Sie es erneut.",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "Melden Sie sich mit der BytePlus Ark CLI an und verbinden Sie dann erneut. Tessaline startet keinen Anmeldevorgang.",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "Einige Factory-Zeitfenster fehlen oder sind abgelaufen und wurden ausgelassen. Es wurde kein ungenutztes Kontingent abgeleitet. Diese Verbindung verwendet ein ausdrücklich angegebenes Zugriffstoken; melden Sie sich nach dessen Ablauf in Droid erneut an.",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "Einige Anbieterfelder sind für diese Anmeldedaten nicht verfügbar. Verfügbare Werte werden angezeigt.",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "Ausgaben diesen Monat",
  "Student":
    "Student",
  "Subscription":
    "Abonnement",
  "Subscription credits":
    "Abonnement-Credits",
  "Team":
    "Team",
  "Team credit balance":
    "Team-Credit-Guthaben",
  "Team lifetime spend":
    "Team-Ausgaben gesamt",
  "Team seat":
    "Team-Platz",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "Tessaline konnte keine Verbindung zum Anbieter herstellen. Prüfen Sie Ihre Internetverbindung sowie VPN- oder Proxy-Einstellungen und versuchen Sie es erneut.",
  "The BytePlus usage reader could not complete.":
    "Der BytePlus-Nutzungsleser konnte nicht abschließen.",
  "The ChatGPT account ID is not valid.":
    "Die ChatGPT-Konto-ID ist ungültig.",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "Die Anmeldedatei von Claude Code ist für andere Benutzer lesbar. Schränken Sie ihre Berechtigungen ein, bevor Sie die Live-Nutzung aktivieren.",
  "The Claude Code sign-in could not be checked.":
    "Die Anmeldung bei Claude Code konnte nicht geprüft werden.",
  "The Claude Code sign-in could not be read.":
    "Die Anmeldung bei Claude Code konnte nicht gelesen werden.",
  "The Claude Code sign-in format is not supported.":
    "Das Format der Claude-Code-Anmeldung wird nicht unterstützt.",
  "The Claude Code sign-in is unexpectedly large.":
    "Die Claude-Code-Anmeldung ist unerwartet groß.",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "Das Codex-Konto-Token kann keine Abonnementlimits lesen. Ersetzen Sie es unter „Verbindungen“.",
  "The Codex app-server request could not be sent.":
    "Die Anfrage an den Codex-App-Server konnte nicht gesendet werden.",
  "The Codex app-server response exceeded the safe size limit.":
    "Die Antwort des Codex-App-Servers hat die sichere Größengrenze überschritten.",
  "The Codex app-server returned an unsupported response.":
    "Der Codex-App-Server hat eine nicht unterstützte Antwort geliefert.",
  "The Codex quota lookup could not complete.":
    "Die Codex-Kontingentabfrage konnte nicht abgeschlossen werden.",
  "The Codex token lookup could not complete.":
    "Die Codex-Token-Abfrage konnte nicht abgeschlossen werden.",
  "The Fireworks account ID is missing.":
    "Die Fireworks-Konto-ID fehlt.",
  "The Fireworks usage endpoint is invalid.":
    "Der Fireworks-Nutzungsendpunkt ist ungültig.",
  "The IDE configuration directory is unavailable.":
    "Das IDE-Konfigurationsverzeichnis ist nicht verfügbar.",
  "The IDE has not saved an AI Assistant quota.":
    "Die IDE hat kein AI-Assistant-Kontingent gespeichert.",
  "The IDE quota JSON is invalid.":
    "Das JSON des IDE-Kontingents ist ungültig.",
  "The IDE quota XML is invalid.":
    "Das XML des IDE-Kontingents ist ungültig.",
  "The IDE quota attribute cannot be decoded.":
    "Das Attribut des IDE-Kontingents kann nicht dekodiert werden.",
  "The IDE quota attribute is invalid.":
    "Das Attribut des IDE-Kontingents ist ungültig.",
  "The IDE quota file exceeds the read limit.":
    "Die Kontingentdatei der IDE überschreitet das Leselimit.",
  "The IDE settings directory could not be inspected.":
    "Das IDE-Einstellungsverzeichnis konnte nicht untersucht werden.",
  "The IDE settings entry could not be inspected.":
    "Der IDE-Einstellungseintrag konnte nicht untersucht werden.",
  "The Kiro database could not be configured.":
    "Die Kiro-Datenbank konnte nicht eingerichtet werden.",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "Die Anfrage an die Model-Studio-Konsole ist fehlgeschlagen. Prüfen Sie Ihre Konsolenanmeldung und die Coding-Plan-Berechtigungen.",
  "The Qoder usage reader could not complete.":
    "Der Qoder-Nutzungsleser konnte nicht abschließen.",
  "The account token could not be removed.":
    "Das Konto-Token konnte nicht entfernt werden.",
  "The account token could not be saved.":
    "Das Konto-Token konnte nicht gespeichert werden.",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "Das Konto-Token ist abgelaufen oder kann keine Abonnementlimits lesen. Ersetzen Sie es unter „Verbindungen“.",
  "The app location could not be read.":
    "Der Speicherort der App konnte nicht gelesen werden.",
  "The application is exiting.":
    "Die Anwendung wird beendet.",
  "The billing date range is unavailable.":
    "Der Abrechnungszeitraum ist nicht verfügbar.",
  "The built-in provider catalog is unavailable.":
    "Der integrierte Anbieterkatalog ist nicht verfügbar.",
  "The built-in provider request is invalid.":
    "Die Anfrage für den integrierten Anbieter ist ungültig.",
  "The changed login setting could not be verified.":
    "Die geänderte Anmeldeeinstellung konnte nicht bestätigt werden.",
  "The command could not complete.":
    "Der Befehl konnte nicht abgeschlossen werden.",
  "The configuration directory is unavailable.":
    "Das Konfigurationsverzeichnis ist nicht verfügbar.",
  "The export could not be created in this folder.":
    "Der Export konnte in diesem Ordner nicht erstellt werden.",
  "The export could not be saved. The previous file was kept.":
    "Der Export konnte nicht gespeichert werden. Die vorherige Datei wurde beibehalten.",
  "The export dialog could not be opened.":
    "Der Exportdialog konnte nicht geöffnet werden.",
  "The export format or size is invalid.":
    "Format oder Größe des Exports ist ungültig.",
  "The home directory is unavailable.":
    "Der Benutzerordner ist nicht verfügbar.",
  "The import dialog could not be opened.":
    "Der Importdialog konnte nicht geöffnet werden.",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "Die lokalen Zcode-Datenbanken konnten nicht gelesen werden oder haben ein nicht unterstütztes Nutzungsschema.",
  "The local profile directory could not be opened.":
    "Das lokale Profilverzeichnis konnte nicht geöffnet werden.",
  "The local provider directory is unavailable.":
    "Das lokale Anbieterverzeichnis ist nicht verfügbar.",
  "The local session directory could not be read.":
    "Das lokale Sitzungsverzeichnis konnte nicht gelesen werden.",
  "The local session directory nesting exceeds the scan limit.":
    "Die Verschachtelung des lokalen Sitzungsverzeichnisses überschreitet das Suchlimit.",
  "The local session entry could not be inspected.":
    "Der lokale Sitzungseintrag konnte nicht untersucht werden.",
  "The local session entry could not be read.":
    "Der lokale Sitzungseintrag konnte nicht gelesen werden.",
  "The local usage directory could not be read.":
    "Das lokale Nutzungsverzeichnis konnte nicht gelesen werden.",
  "The local usage file could not be inspected.":
    "Die lokale Nutzungsdatei konnte nicht untersucht werden.",
  "The local usage scan could not complete.":
    "Die lokale Nutzungssuche konnte nicht abgeschlossen werden.",
  "The login default could not be saved.":
    "Die Standardeinstellung für die Anmeldung konnte nicht gespeichert werden.",
  "The login settings folder could not be created.":
    "Der Ordner für Anmeldeeinstellungen konnte nicht angelegt werden.",
  "The login settings folder is unavailable.":
    "Der Ordner für Anmeldeeinstellungen ist nicht verfügbar.",
  "The official Codex app-server could not be started.":
    "Der offizielle Codex-App-Server konnte nicht gestartet werden.",
  "The preferences file could not be checked.":
    "Die Einstellungsdatei konnte nicht geprüft werden.",
  "The preferences file could not be opened.":
    "Die Einstellungsdatei konnte nicht geöffnet werden.",
  "The preferences file could not be read.":
    "Die Einstellungsdatei konnte nicht gelesen werden.",
  "The preferences file exceeds 64 KiB.":
    "Die Einstellungsdatei ist größer als 64 KiB.",
  "The preferences file is not UTF-8 JSON.":
    "Die Einstellungsdatei ist kein UTF-8-JSON.",
  "The previous shortcut could not be released. Try again.":
    "Das vorherige Tastenkürzel konnte nicht freigegeben werden. Versuchen Sie es erneut.",
  "The provider CLI returned an unsupported usage format.":
    "Die Anbieter-CLI hat ein nicht unterstütztes Nutzungsformat geliefert.",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "Die Datenbank der App des Anbieters ist zu groß, um sie zum Lesen zu kopieren. Öffnen und schließen Sie die App einmal und versuchen Sie es dann erneut.",
  "The provider app's database could not be copied for reading. Try again.":
    "Die Datenbank der App des Anbieters konnte nicht zum Lesen kopiert werden. Versuchen Sie es erneut.",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "Die Datenbank der App des Anbieters konnte nicht zum Lesen kopiert werden: Der Laufzeitordner von Tessaline ist voll oder nicht beschreibbar.",
  "The provider app's database is damaged and cannot be read.":
    "Die Datenbank der App des Anbieters ist beschädigt und kann nicht gelesen werden.",
  "The provider app's database is busy. Try again.":
    "Die Datenbank der App des Anbieters ist belegt. Versuchen Sie es erneut.",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "Die Datenbank der App des Anbieters kann nicht gelesen werden: Eine Datei daneben ist keine reguläre Datei.",
  "The provider access token is missing.":
    "Das Zugriffstoken des Anbieters fehlt.",
  "The provider could not be reached. Check your connection and try again.":
    "Der Anbieter war nicht erreichbar. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
  "The provider credential changed during refresh. Try again.":
    "Die Anmeldedaten des Anbieters haben sich während der Aktualisierung geändert. Versuchen Sie es erneut.",
  "The provider credential could not be saved.":
    "Die Anmeldedaten des Anbieters konnten nicht gespeichert werden.",
  "The provider did not respond in time. Check your connection and try again.":
    "Der Anbieter hat nicht rechtzeitig geantwortet. Prüfen Sie Ihre Verbindung und versuchen Sie es erneut.",
  "The provider is limiting requests.":
    "Der Anbieter drosselt Anfragen.",
  "The provider is limiting requests. Wait for the retry time.":
    "Der Anbieter drosselt Anfragen. Warten Sie bis zur Wiederholungszeit.",
  "The provider is limiting usage requests.":
    "Der Anbieter drosselt Nutzungsanfragen.",
  "The provider is limiting usage requests. Wait for its retry time.":
    "Der Anbieter drosselt Nutzungsanfragen. Warten Sie bis zu seiner Wiederholungszeit.",
  "The provider page could not be opened":
    "Die Anbieterseite konnte nicht geöffnet werden",
  "The provider response could not be read.":
    "Die Antwort des Anbieters konnte nicht gelesen werden.",
  "The provider response format is not supported.":
    "Das Antwortformat des Anbieters wird nicht unterstützt.",
  "The provider response is unexpectedly large.":
    "Die Antwort des Anbieters ist unerwartet groß.",
  "The provider returned no supported usage limits. No values have been invented.":
    "Der Anbieter hat keine unterstützten Nutzungslimits geliefert. Es wurden keine Werte erfunden.",
  "The provider returned no supported usage or balance data. No values were invented.":
    "Der Anbieter hat keine unterstützten Nutzungs- oder Guthabendaten geliefert. Es wurden keine Werte erfunden.",
  "The provider returned no usage stream.":
    "Der Anbieter hat keinen Nutzungsdatenstrom geliefert.",
  "The provider usage command timed out.":
    "Zeitüberschreitung beim Nutzungsbefehl des Anbieters.",
  "The provider usage reader could not start.":
    "Der Nutzungsleser des Anbieters konnte nicht starten.",
  "The provider usage reader did not exit cleanly.":
    "Der Nutzungsleser des Anbieters wurde nicht sauber beendet.",
  "The provider usage reader did not finish.":
    "Der Nutzungsleser des Anbieters wurde nicht fertig.",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "Der Nutzungsleser des Anbieters ist fehlgeschlagen. Öffnen Sie dessen CLI und prüfen Sie Ihre Anmeldung.",
  "The provider usage response could not be read.":
    "Die Nutzungsantwort des Anbieters konnte nicht gelesen werden.",
  "The provider usage response has an unsupported format.":
    "Die Nutzungsantwort des Anbieters hat ein nicht unterstütztes Format.",
  "The provider usage response is too large.":
    "Die Nutzungsantwort des Anbieters ist zu groß.",
  "The provider usage stream could not be read.":
    "Der Nutzungsdatenstrom des Anbieters konnte nicht gelesen werden.",
  "The provider usage stream exceeds the read limit.":
    "Der Nutzungsdatenstrom des Anbieters überschreitet das Leselimit.",
  "The saved IDE quota could not be opened.":
    "Das gespeicherte IDE-Kontingent konnte nicht geöffnet werden.",
  "The saved IDE quota could not be read.":
    "Das gespeicherte IDE-Kontingent konnte nicht gelesen werden.",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "Das gespeicherte IDE-Kontingent ist älter als 24 Stunden oder hat einen Zeitstempel in der Zukunft. Aktualisieren Sie AI Assistant in Ihrer IDE.",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "Das Zeitfenster des gespeicherten IDE-Kontingents ist abgelaufen. Aktualisieren Sie AI Assistant in Ihrer IDE.",
  "The saved Kiro quota has an unsupported format.":
    "Das gespeicherte Kiro-Kontingent hat ein nicht unterstütztes Format.",
  "The saved account token changed during refresh. Try again.":
    "Das gespeicherte Konto-Token hat sich während der Aktualisierung geändert. Versuchen Sie es erneut.",
  "The saved account token could not be read.":
    "Das gespeicherte Konto-Token konnte nicht gelesen werden.",
  "The saved login default could not be read.":
    "Die gespeicherte Standardeinstellung für die Anmeldung konnte nicht gelesen werden.",
  "The saved provider credential could not be read.":
    "Die gespeicherten Anmeldedaten des Anbieters konnten nicht gelesen werden.",
  "The saved provider credential could not be removed.":
    "Die gespeicherten Anmeldedaten des Anbieters konnten nicht entfernt werden.",
  "The saved token has an invalid size. Replace it in Connections.":
    "Das gespeicherte Token hat eine ungültige Größe. Ersetzen Sie es unter „Verbindungen“.",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "Die Änderung des Tastenkürzels konnte nicht rückgängig gemacht werden. Starten Sie Tessaline neu, bevor Sie die Tasten erneut ändern.",
  "The shortcut setting could not be changed.":
    "Die Einstellung des Tastenkürzels konnte nicht geändert werden.",
  "The shortcut setting is unavailable.":
    "Die Einstellung des Tastenkürzels ist nicht verfügbar.",
  "The support export exceeds 64 KiB.":
    "Der Support-Export ist größer als 64 KiB.",
  "The system login setting could not be changed.":
    "Die Anmeldeeinstellung des Systems konnte nicht geändert werden.",
  "The system login setting could not be changed. Check your system permissions.":
    "Die Anmeldeeinstellung des Systems konnte nicht geändert werden. Prüfen Sie Ihre Systemberechtigungen.",
  "The system login setting could not be checked.":
    "Die Anmeldeeinstellung des Systems konnte nicht geprüft werden.",
  "The system login setting could not be read.":
    "Die Anmeldeeinstellung des Systems konnte nicht gelesen werden.",
  "The system login setting could not be verified.":
    "Die Anmeldeeinstellung des Systems konnte nicht bestätigt werden.",
  "The usage notification could not be queued.":
    "Die Nutzungsbenachrichtigung konnte nicht eingereiht werden.",
  "The usage refresh could not complete.":
    "Die Nutzungsaktualisierung konnte nicht abgeschlossen werden.",
  "There are too many local usage files to read safely.":
    "Es gibt zu viele lokale Nutzungsdateien, um sie sicher zu lesen.",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "Dieses Codex-Token benötigt eine ChatGPT-Konto-ID. Geben Sie die Konto-ID zusammen mit dem OAuth-Zugriffstoken ein.",
  "This connection does not use a saved credential.":
    "Diese Verbindung verwendet keine gespeicherten Anmeldedaten.",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "Mit diesen Anmeldedaten lassen sich die Nutzungsdaten des Anbieters nicht lesen. Prüfen Sie die Berechtigungen oder ersetzen Sie sie.",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "Dies ist das Standardprofil des Anbieters. Verwenden Sie die Verbindung oben, statt es doppelt hinzuzufügen.",
  "This local provider has no usage reader.":
    "Dieser lokale Anbieter hat keinen Nutzungsleser.",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "Dieser von der Organisation verwaltete Platz meldet kein persönliches Prozentkontingent. Die Abrechnung der Organisation wird nicht abgefragt.",
  "This provider has no CLI usage reader.":
    "Dieser Anbieter hat keinen CLI-Nutzungsleser.",
  "This provider has no verified usage mapper.":
    "Dieser Anbieter hat keine geprüfte Nutzungszuordnung.",
  "This provider's read-only integration is still under review.":
    "Die schreibgeschützte Anbindung dieses Anbieters wird noch geprüft.",
  "This shortcut could not be registered. Choose another combination.":
    "Dieses Tastenkürzel konnte nicht registriert werden. Wählen Sie eine andere Kombination.",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "Dieser Wochenpool kann auch in Cursor erscheinen. Er wird getrennt angezeigt und nicht zu einem Gesamtkontingent addiert.",
  "Today":
    "Heute",
  "Too many IDE settings directories to inspect safely.":
    "Zu viele IDE-Einstellungsverzeichnisse, um sie sicher zu untersuchen.",
  "Too many local session files to scan safely.":
    "Zu viele lokale Sitzungsdateien, um sie sicher zu durchsuchen.",
  "Too many session directories to scan safely.":
    "Zu viele Sitzungsverzeichnisse, um sie sicher zu durchsuchen.",
  "USD balance":
    "USD-Guthaben",
  "Unknown additional provider":
    "Unbekannter zusätzlicher Anbieter",
  "Unknown model":
    "Unbekanntes Modell",
  "Unknown provider page":
    "Unbekannte Anbieterseite",
  "Unknown saved connection.":
    "Unbekannte gespeicherte Verbindung.",
  "Unsupported language":
    "Nicht unterstützte Sprache",
  "Usage history could not be read.":
    "Der Nutzungsverlauf konnte nicht gelesen werden.",
  "User bonus credits remaining":
    "Verbleibende Bonus-Credits des Benutzers",
  "Uses installed BytePlus Ark CLI":
    "Verwendet installierte BytePlus Ark CLI",
  "Uses installed Qoder CLI":
    "Verwendet installierte Qoder CLI",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "Venice meldet, dass API-Zugriff derzeit nicht erlaubt ist.",
  "Web searches":
    "Websuchen",
  "Weekly":
    "Wöchentlich",
  "Yesterday":
    "Gestern",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "Ihre Claude-Code-Anmeldung kann keine Nutzungslimits lesen. Melden Sie sich in Claude Code erneut mit Ihrem Claude-Konto an.",
  "Your Claude Code sign-in has expired.":
    "Ihre Claude-Code-Anmeldung ist abgelaufen.",
  "Your Codex account token expired. Replace it in Connections.":
    "Ihr Codex-Konto-Token ist abgelaufen. Ersetzen Sie es unter „Verbindungen“.",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "Ihre Codex-Anmeldung hat sich geändert. Aktualisieren Sie erneut, um das aktuelle Konto zu lesen.",
  "Your home directory could not be checked.":
    "Ihr Benutzerordner konnte nicht geprüft werden.",
  "Your home directory could not be found.":
    "Ihr Benutzerordner wurde nicht gefunden.",
  "Your local sign-in could not be read.":
    "Ihre lokale Anmeldung konnte nicht gelesen werden.",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "Ihre Anbieteranmeldung hat sich geändert. Aktualisieren Sie erneut, um das aktuelle Konto zu lesen.",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "Ihre Anmeldung kann keine Nutzungslimits lesen. Melden Sie sich in der App des Anbieters erneut an.",
  "Your sign-in has expired. Sign in again using the provider app.":
    "Ihre Anmeldung ist abgelaufen. Melden Sie sich in der App des Anbieters erneut an.",
  "Zed access token":
    "Zed-Zugriffstoken",
  "Zed user ID":
    "Zed-Benutzer-ID",
};
