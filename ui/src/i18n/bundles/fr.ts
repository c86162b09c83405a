import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

// French message tree. Typography: a narrow no-break space before ; ! ? and %,
// a no-break space before : and between a number and its unit.
export const fr: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d} j ${h} h`,
      hoursMinutes: (h: string, m: string) => `${h} h ${m} min`,
      minutes: (m: string) => `${m} min`,
    },
    units: {
      days: (n: number) =>
        plural(n, { one: `${formatNumber(n)} jour`, many: `${formatNumber(n)} de jours`, other: `${formatNumber(n)} jours` }),
      hours: (n: number) =>
        plural(n, { one: `${formatNumber(n)} heure`, many: `${formatNumber(n)} d’heures`, other: `${formatNumber(n)} heures` }),
      minutes: (n: number) =>
        plural(n, { one: `${formatNumber(n)} minute`, many: `${formatNumber(n)} de minutes`, other: `${formatNumber(n)} minutes` }),
      seconds: (n: number) =>
        plural(n, { one: `${formatNumber(n)} seconde`, many: `${formatNumber(n)} de secondes`, other: `${formatNumber(n)} secondes` }),
      tokens: (count: number, text: string) => plural(count, { one: `${text} jeton`, many: `${text} de jetons`, other: `${text} jetons` }),
    },
    reset: {
      unavailable: "Heure de réinitialisation inconnue",
      due: "Réinitialisation imminente",
      dueRefresh: "Réinitialisation imminente · actualisez pour mettre à jour",
      at: (time: string) => `Réinitialisation ${time}`,
      in: (duration: string) => `Réinitialisation dans ${duration}`,
      startsOnFirstUse: "Démarre à la première utilisation",
    },
    percentLeft: (n: string) => `${n} % restant`,
    percentUsed: (n: string) => `${n} % utilisé`,
    cachedSuffix: " (en cache)",
    subscriptionPlan: "Abonnement",
    unavailable: "Indisponible",
    unofficial: "Non officiel",
    cursorUnofficial:
      "Utilise un point d’accès Cursor non documenté, non approuvé par Cursor, qui peut changer ou cesser de fonctionner sans préavis.",
    notAffiliated: "Tessaline n’est ni affilié à Anthropic, OpenAI ou Anysphere (Cursor), ni approuvé par eux.",
    claudeLive:
      "L’utilisation en direct demande à Anthropic vos limites actuelles de session et hebdomadaires avec votre connexion Claude Code.",
    claudeLocal: "Claude affiche l’historique d’utilisation enregistré sur cet ordinateur.",
    done: "OK",
    cancel: "Annuler",
    closeDialog: "Fermer la boîte de dialogue",
    errors: {
      readFailed: "L’utilisation n’a pas pu être lue. Essayez d’actualiser.",
      unreadableUsage: "Les limites d’utilisation n’ont pas pu être lues.",
      historyReadFailed: "L’historique local enregistré n’a pas pu être lu.",
      unsupportedSnapshot: "Le fournisseur a renvoyé des données d’utilisation dans un format non pris en charge.",
      malformedReply: "L’application de bureau a envoyé une réponse illisible.",
      desktopUnavailable: "La liaison avec l’application de bureau Tessaline n’est pas disponible.",
      lookupTimeout: "La lecture de l’utilisation a pris trop de temps. Essayez d’actualiser à nouveau.",
    },
    language: {
      heading: "Langue",
      description: "Tessaline suit la langue du système, sauf si vous en choisissez une ici.",
      system: "Langue du système",
      systemWith: (name: string) => `Langue du système (${name})`,
    },
  },
  panel: {
    checkingLocal: "Vérification des connexions locales…",
    navigation: "Navigation du panneau",
    content: "Contenu du panneau",
    pages: {
      overview: "Aperçu",
      costs: "Coûts",
      connections: "Connexions",
      help: "Aide",
      settings: "Paramètres",
    },
    titles: {
      overview: "Aperçu",
      costs: "Coût",
      connections: "Connexions",
      settings: "Paramètres",
      help: "À propos de Tessaline",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `Détails de ${name}`,
    demoBadge: "Démo",
    refreshUsage: "Actualiser l’utilisation",
    readingProvider: (name: string) => `Lecture de ${name}…`,
    defaultProfile: "Profil par défaut",
    badges: {
      localHistory: "Historique local",
      cachedQuotas: "Quotas en cache",
      reading: "Lecture…",
      rateLimited: "Débit limité",
      signIn: "Se connecter",
      unavailable: "Indisponible",
    },
    overview: {
      empty: "Gardez vos quotas sous les yeux.",
      chooseProviders: "Choisir les fournisseurs",
      sampleSpend: "Dépenses fictives du jour",
      lowAllowances: "Quotas bas",
      otherAccounts: (n: string) => `Autres comptes (${n})`,
    },
    providerPage: {
      notConnected: "Ce fournisseur n’est pas connecté.",
      connectionOptions: "Options de connexion",
      localAccount: "Compte local",
    },
    footer: {
      options: (version: string) => `Options de Tessaline ${version}`,
      optionsTitle: "Options de Tessaline",
      nextUpdate: (n: string) => `Mise à jour dans ${n} min`,
      nextUpdateLabel: (n: string) => `Mise à jour dans ${n} min, actualiser maintenant`,
      updateTitle: (status: string) => `${status}. Cliquez pour actualiser maintenant.`,
    },
    status: {
      sampleData: "Données fictives uniquement",
      scanned: (time: string) => `Analysé à ${time}`,
      recordedHistory: "Historique local enregistré",
      cachedFrom: (time: string) => `En cache depuis ${time}`,
      fetched: (time: string) => `Récupéré à ${time}`,
      updated: (time: string) => `Mis à jour à ${time}`,
      rateLimited: "Débit d’utilisation limité",
      readingUsage: "Lecture de l’utilisation…",
      usageUnavailable: "Utilisation indisponible",
      connectToRefresh: "Connectez-vous pour actualiser",
      withRetry: (status: string, wait: string) => `${status}. Nouvelle tentative dans ${wait}`,
    },
    menu: {
      label: "Options",
      refreshNow: "Actualiser",
      connections: "Connexions",
      settings: "Paramètres",
      github: "GitHub",
      quit: "Quitter Tessaline",
    },
    messages: {
      settingsNotSaved: "Vos paramètres n’ont pas pu être enregistrés sur cet appareil.",
      menuBarFailed: "L’utilisation dans la zone de notification n’a pas pu être mise à jour.",
      repositoryFailed: "Le dépôt n’a pas pu être ouvert.",
      quitFailed: "Tessaline n’a pas pu quitter.",
      preferencesReset: "Préférences réinitialisées. Les connexions, les alertes et le consentement ont été conservés.",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label} ${percent} % restant`,
      readingUsage: "Lecture de l’utilisation…",
      unavailable: "Utilisation indisponible",
      recordedHistory: "Historique local enregistré",
      chooseProviders: "Choisissez vos fournisseurs dans les Paramètres",
      demoPrefix: "Démo · ",
    },
    costs: {
      rangeGroup: "Période des coûts",
      ranges: { Today: "Aujourd’hui", Yesterday: "Hier", "30 Days": "30 jours" },
      totalLabel: (range: string, money: string) => `Valeur API estimée (${range}) : ${money}`,
      demoTotalLabel: (range: string, money: string) => `Coûts simulés (${range}) : ${money}`,
      caption: "Valeur API estimée",
      demoCaption: "Dépenses fictives",
      currency: "USD",
      pricedOnly: "Le total ne comprend que les fournisseurs dont le prix est connu.",
      noPricedUsage: "Aucune utilisation tarifée sur cette période.",
      illustrative: "Données fictives à titre d’illustration",
      fromTokens: "D’après les jetons enregistrés",
      demoEmpty: "Activez un fournisseur pour voir un aperçu des coûts.",
      empty: "Pas encore de valeur API estimée",
      emptyDetail: "Les estimations API nécessitent des jetons enregistrés et des modèles dont le prix est connu.",
      byProvider: "Par fournisseur",
      footnote: "Jetons enregistrés au tarif API standard. Ni une facture ni un coût d’abonnement.",
      demoFootnote: "Dépenses simulées en USD. Ce ne sont pas vos factures.",
      additionalNote:
        "Les soldes et dépenses déclarés par les autres fournisseurs apparaissent dans leurs détails et ne sont pas inclus dans cette estimation locale de la valeur des jetons.",
      priced: "Tarifé",
      notPriced: "Non tarifé",
      reading: "Lecture…",
      unavailable: "Indisponible",
      readingNote: "Lecture de l’utilisation enregistrée…",
      readFailed: "L’historique local enregistré n’a pas pu être lu. Essayez d’actualiser.",
      noHistory: "Aucun historique de jetons enregistré sur cette période.",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "Vos quotas d’IA en un coup d’œil",
      lead:
        "Tessaline indique ce qu’il reste de vos quotas d’assistants de code IA : périodes de session, hebdomadaires et mensuelles, heures de réinitialisation et rythme, lus depuis vos propres connexions et fichiers locaux.",
      connectHeading: "Connectez vos comptes",
      connectBody:
        "Choisissez les fournisseurs que Tessaline lit et comment : connexions et historique locaux, ou un jeton de compte que vous fournissez.",
      manageConnections: "Gérer les connexions",
      legalHeading: "Mentions légales",
      version: (version: string, build: string, summary: string) => `Version ${version} (${build}) · ${summary}`,
      licenseSummary: "Gratuit pour un usage personnel",
      viewLicense: "Voir la licence",
      resetPreferences: "Réinitialiser les préférences",
    },
    dialogs: {
      licenseTitle: "Licence et mentions",
      licenseIntro: "La licence, les informations de confidentialité et les mentions des composants inclus dans Tessaline.",
      resetTitle: "Réinitialiser les préférences ?",
      resetIntro:
        "Les préférences d’affichage reprennent leurs valeurs par défaut : thème, mode d’utilisation, intervalle d’actualisation, minuteurs de réinitialisation, format de l’heure, période d’historique, rythme, disposition, ordre des fournisseurs et choix de la zone de notification. Les connexions, profils locaux, alertes, notifications, le raccourci clavier, la langue et votre consentement sont conservés.",
      resetConfirm: "Réinitialiser les préférences",
    },
  },
  provider: {
    discoveryFailed: "Les connexions locales n’ont pas pu être vérifiées. Actualisez pour réessayer.",
    plans: {
      localHistory: "Historique local",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${name} ${label} ${remaining ? "restant" : "utilisé"}${cached ? " (en cache)" : ""}`,
      critical: "Quota presque épuisé",
      low: "Quota bas",
      available: "Quota disponible",
      paceText: (y: string) => `${y} % utilisé à la réinitialisation`,
      pace: (text: string) => `Au rythme actuel : ${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join(". "),
      paceTitle: (e: string) =>
        `${e} % de cette période est écoulé. Suppose que le rythme d’utilisation moyen observé jusqu’ici se maintient.`,
    },
    heading: {
      expand: (label: string) => `Développer la carte d’aperçu ${label}`,
      collapse: (label: string) => `Réduire la carte d’aperçu ${label}`,
      expandTitle: "Afficher la carte complète",
      collapseTitle: "Garder les jauges en lignes compactes",
    },
    links: {
      status: "État",
      usage: "Tableau de bord d’utilisation",
      openFailed: "La page du fournisseur n’a pas pu être ouverte.",
    },
    health: {
      summary: "État",
      label: "État de la connexion",
      lastAttempt: "Dernière tentative",
      lastSuccess: "Dernière lecture réussie",
      nextCheck: "Prochaine vérification",
      refresh: "Actualiser cette connexion",
    },
    subscriptionStatus: {
      label: "État de l’abonnement Claude",
      heading: "État de l’abonnement indisponible",
      body: "L’historique local ne permet pas de savoir si votre forfait est actif ou suspendu. Vérifiez votre compte Claude dans le tableau de bord d’utilisation.",
    },
    local: {
      detailNote:
        "Tessaline lit le nombre de jetons dans les journaux locaux de Claude Code. Il ne lit pas la connexion Claude et ne contacte pas Anthropic.",
      reading: "Lecture de l’historique Claude Code enregistré…",
      none: "Aucune activité Claude Code enregistrée dans ce profil local pour l’instant.",
      today: (count: number, text: string) =>
        plural(count, {
          one: `Historique local uniquement · ${text} jeton aujourd’hui`,
          many: `Historique local uniquement · ${text} de jetons aujourd’hui`,
          other: `Historique local uniquement · ${text} jetons aujourd’hui`,
        }),
      todayNotRecorded: "Historique local uniquement · aujourd’hui non enregistré",
    },
    quota: {
      readingLimits: "Lecture des limites…",
      unavailableWithHistory:
        "Quotas en direct indisponibles. Ouvrez ce fournisseur pour voir l’activité enregistrée sur l’appareil.",
      unavailable: "Quotas en direct indisponibles.",
      readingLive: "Lecture des quotas en direct",
      liveUnavailable: "Quotas en direct indisponibles",
      rateLimited: "Débit limité",
      reading: "Lecture…",
      unavailableCaption: "Indisponible",
      resetUnavailable: "Réinitialisation inconnue",
      paused: (wait: string) => `Utilisation en pause. Nouvelle tentative dans ${wait}.`,
      requestsLimited: "Les demandes d’utilisation sont limitées en débit.",
      renew: (name: string) => `Renouvelez votre connexion ${name} pour voir les limites.`,
      codexCliMissing: "La CLI officielle de Codex n’est pas installée. Installez-la (npm install -g @openai/codex), puis actualisez.",
      tooLong: "La lecture de l’utilisation a pris trop de temps. Essayez d’actualiser à nouveau.",
      tryRefreshing: "Limites en direct indisponibles. Essayez d’actualiser.",
      connect: "Connecter",
      waiting: "En attente",
      retry: "Réessayer",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "Les vérifications d’utilisation sont limitées en débit. " : ""}Quotas en cache depuis ${time}. ${
          wait !== undefined ? `Nouvelle tentative automatique dans ${wait}.` : rateLimited ? "Nouvelle tentative automatique." : "Actualisation indisponible."
        }`,
    },
    moreLimits: (n: string) => `Autres limites (${n})`,
    lastChecked: (time: string) => `Dernière vérification ${time}`,
    extraUsage: {
      label: "Utilisation supplémentaire Claude",
      heading: "Utilisation supplémentaire",
      spent: "Dépensé",
      monthlyLimit: "Limite mensuelle",
      notReported: "Non communiqué",
      note: "Utilisation supplémentaire du compte déclarée par le fournisseur. Distincte des coûts en valeur de jetons.",
      noCurrency: " La devise ou l’unité est inconnue ; aucun montant n’a été déduit.",
    },
    codex: {
      unlimited: "Illimité",
      credits: (n: number) =>
        plural(n, {
          one: `${formatNumber(n, { maximumFractionDigits: 2 })} crédit`,
          many: `${formatNumber(n, { maximumFractionDigits: 2 })} de crédits`,
          other: `${formatNumber(n, { maximumFractionDigits: 2 })} crédits`,
        }),
      noCredits: "Aucun crédit disponible",
      balanceUnknown: "Disponible · solde inconnu",
      includedUsage: "Utilisation incluse",
      available: "Disponible",
      notAvailable: "Non disponible",
      rateLimitResets: "Réinitialisations de limite",
      resetsAvailable: (n: number) =>
        plural(n, { one: `${formatNumber(n)} disponible`, many: `${formatNumber(n)} disponibles`, other: `${formatNumber(n)} disponibles` }),
      creditsRow: "Crédits",
      cachedLabel: "Détails de l’abonnement Codex en cache",
      label: "Détails de l’abonnement Codex",
      cachedSummary: "Détails de l’abonnement en cache",
      summary: "Détails de l’abonnement",
      unavailableSuffix: " · indisponible",
      plan: "Forfait",
      connection: "Connexion",
      accountToken: "Jeton de compte",
      localSignIn: "Connexion Codex locale",
      cachedAt: "Mis en cache",
      updated: "Mis à jour",
      note: "L’utilisation incluse, les crédits et les réinitialisations proviennent de Codex. Les frais facturés et les dates de renouvellement ne sont pas fournis. L’historique de jetons ci-dessous concerne cet appareil. Les sessions explicitement associées à un autre fournisseur de modèles sont exclues. Les anciens journaux sans information de fournisseur correspondent à l’utilisation de l’appareil, pas à une facturation d’abonnement vérifiée.",
    },
    activity: {
      tokenOnly:
        "Connecté avec un jeton de compte. Les limites d’abonnement viennent du fournisseur ; l’historique local et les fichiers de connexion ne sont pas lus.",
      cursor: "L’historique de jetons de Cursor n’est pas enregistré localement. Seul le quota mensuel est disponible.",
      today: "Aujourd’hui",
      yesterday: "Hier",
      lastDays: (n: number) =>
        plural(n, {
          one: `${formatNumber(n)} dernier jour`,
          many: `${formatNumber(n)} derniers jours`,
          other: `${formatNumber(n)} derniers jours`,
        }),
      reading: "Lecture de l’utilisation locale enregistrée…",
      readFailed: "L’historique local enregistré n’a pas pu être lu. Essayez d’actualiser.",
      none: "Aucune activité enregistrée dans ce profil local.",
    },
    sample: {
      spending: (name: string) => `Dépenses fictives de ${name}`,
      lastThirty: "30 derniers jours",
      trend: "Tendance d’utilisation",
      chart: (name: string) => `Dépenses simulées de ${name} sur 14 jours`,
      note: "Illustration · données fictives",
    },
    history: {
      label: "Activité enregistrée sur l’appareil",
      since: (day: string) => `Depuis le ${day}`,
      lastDays: (n: number) =>
        plural(n, {
          one: `${formatNumber(n)} dernier jour`,
          many: `${formatNumber(n)} derniers jours`,
          other: `${formatNumber(n)} derniers jours`,
        }),
      notRecorded: "Non enregistré",
      noRecords: "Aucun enregistrement",
      tokens: (count: number, text: string) =>
        plural(count, { one: `${text} jeton`, many: `${text} de jetons`, other: `${text} jetons` }),
      withCost: (money: string, value: string) => `~${money} · ${value}`,
      recordedTokens: (count: number, text: string) =>
        plural(count, {
          one: `${text} jeton enregistré`,
          many: `${text} de jetons enregistrés`,
          other: `${text} jetons enregistrés`,
        }),
      recordedWithCost: (count: number, text: string, money: string) =>
        plural(count, {
          one: `${text} jeton enregistré ; valeur API estimée ${money}`,
          many: `${text} de jetons enregistrés ; valeur API estimée ${money}`,
          other: `${text} jetons enregistrés ; valeur API estimée ${money}`,
        }),
      excludes: (n: number) =>
        plural(n, {
          one: `Exclut ${formatNumber(n)} jeton de modèles dont le prix est inconnu.`,
          many: `Exclut ${formatNumber(n)} de jetons de modèles dont le prix est inconnu.`,
          other: `Exclut ${formatNumber(n)} jetons de modèles dont le prix est inconnu.`,
        }),
      unpricedModels: "Modèles non tarifés",
      unknownModel: "Modèle inconnu",
      trend: "Tendance d’utilisation",
      bar: (label: string, n: number) =>
        plural(n, {
          one: `${label} : ${formatNumber(n)} jeton`,
          many: `${label} : ${formatNumber(n)} de jetons`,
          other: `${label} : ${formatNumber(n)} jetons`,
        }),
      barPartial: (recorded: number, size: number) =>
        plural(recorded, {
          one: ` (${formatNumber(recorded)} jour enregistré sur ${formatNumber(size)})`,
          many: ` (${formatNumber(recorded)} de jours enregistrés sur ${formatNumber(size)})`,
          other: ` (${formatNumber(recorded)} jours enregistrés sur ${formatNumber(size)})`,
        }),
      barUnrecorded: (label: string) => `${label} : non enregistré`,
      range: (first: string, last: string) => `${first} – ${last}`,
      chartEmpty: (days: number) =>
        plural(days, {
          one: "Aucune utilisation de jetons enregistrée le dernier jour",
          many: `Aucune utilisation de jetons enregistrée ces ${formatNumber(days)} derniers jours`,
          other: `Aucune utilisation de jetons enregistrée ces ${formatNumber(days)} derniers jours`,
        }),
      chartSince: (day: string, tokens: number, n: number) =>
        `Jetons enregistrés depuis le ${day} : ${plural(tokens, {
          one: `${formatNumber(tokens)} jeton`,
          many: `${formatNumber(tokens)} de jetons`,
          other: `${formatNumber(tokens)} jetons`,
        })} ; ${plural(n, {
          one: `${formatNumber(n)} jour antérieur non enregistré`,
          many: `${formatNumber(n)} de jours antérieurs non enregistrés`,
          other: `${formatNumber(n)} jours antérieurs non enregistrés`,
        })}`,
      chartOver: (days: number, tokens: number) =>
        `Jetons enregistrés sur ${plural(days, {
          one: `${formatNumber(days)} jour`,
          many: `${formatNumber(days)} de jours`,
          other: `${formatNumber(days)} jours`,
        })} : ${plural(tokens, {
          one: `${formatNumber(tokens)} jeton`,
          many: `${formatNumber(tokens)} de jetons`,
          other: `${formatNumber(tokens)} jetons`,
        })}`,
      models: "Utilisation par modèle",
      noModels: "Aucune activité de modèle enregistrée.",
      moreModels: (n: number) =>
        plural(n, {
          one: `${formatNumber(n)} autre modèle`,
          many: `${formatNumber(n)} d’autres modèles`,
          other: `${formatNumber(n)} autres modèles`,
        }),
      share: (x: string) => `${x} %`,
      priced: "Valeur API est. · Cet appareil",
      unpricedSummary: "Enregistré sur cet appareil",
      partial: "Partiel",
      note: {
        scope:
          "Journaux de session locaux de toutes les connexions de ce profil. Les autres appareils et l’activité non enregistrée sont exclus.",
        partial: "Certains journaux n’ont pas pu être inclus.",
        unrecorded: (u: number) =>
          plural(u, {
            one: `${formatNumber(u)} jour de cette période n’a pas de journaux locaux et apparaît comme non enregistré, et non comme zéro.`,
            many: `${formatNumber(u)} de jours de cette période n’ont pas de journaux locaux et apparaissent comme non enregistrés, et non comme zéro.`,
            other: `${formatNumber(u)} jours de cette période n’ont pas de journaux locaux et apparaissent comme non enregistrés, et non comme zéro.`,
          }),
        claudeRetention:
          "Par défaut, Claude Code conserve les transcriptions locales 30 jours (cleanupPeriodDays) ; les jours plus anciens ne sont donc généralement pas enregistrés.",
        estimate:
          "Les montants en dollars estiment la valeur des jetons au tarif API mondial standard ; ce ne sont ni des frais d’abonnement ni des factures.",
        rateTable: (day: string) => `Grille tarifaire mise à jour le ${day}.`,
        codexRates:
          "Les remises sur les entrées en cache et les paliers de contexte long par requête pris en charge sont inclus ; les multiplicateurs de vitesse et les frais d’écriture en cache sont exclus.",
        fastMode: "Le mode rapide est valorisé à son tarif publié de 2× sur Fable 5.2, Mythos 5.2, Opus 5.5, Opus 5 et Opus 4.8.",
        excluded: "Les frais d’outils, majorations régionales, prix historiques et remises sont exclus.",
        claudeCacheWrites: "Les écritures en cache utilisent leur durée journalisée, ou cinq minutes si elle n’est pas précisée.",
        unpricedLeftOut: "Les jetons des modèles dont le prix est inconnu ne sont pas comptés dans les montants en dollars.",
        scanned: (time: string) => `Analysé à ${time}.`,
      },
    },
    exports: {
      heading: "Historique et exports",
      window: "Période d’historique enregistrée",
      days: (n: number) =>
        plural(n, { one: `${formatNumber(n)} jour`, many: `${formatNumber(n)} de jours`, other: `${formatNumber(n)} jours` }),
      csv: "Exporter en CSV",
      json: "Exporter en JSON",
      csvNeedsHistory: "L’export CSV nécessite un historique de jetons enregistré par Claude Code ou Codex.",
      cursorJsonOnly:
        " L’historique de jetons de Cursor n’est pas enregistré localement : Cursor n’apparaît que dans l’export JSON, avec son quota mensuel.",
      about:
        "Le CSV contient une ligne par jour enregistré et par connexion, pour les tableurs. Le JSON ajoute la couverture, l’indicateur d’enregistrement de chaque jour et les relevés de quota de chaque carte. Les jours sans journaux locaux sont exportés comme non enregistrés, jamais comme zéro, et les montants en dollars sont des estimations de valeur API, pas des factures.",
      cancelled: "Export annulé.",
      created: "Export créé. Gardez-le privé s’il contient des informations personnelles.",
      failed: "L’export n’a pas pu être enregistré. Veuillez réessayer.",
    },
    warnings: {
      named: (name: string, text: string) => `${name} : ${text}`,
      unlock: "Déverrouiller la connexion enregistrée",
      usageFailed: "échec de la lecture de l’utilisation",
      historyFailed: "échec de la lecture de l’historique",
      exhausted: (label: string) => `${label} épuisé`,
      cached: "utilisation en cache",
      future: "l’horodatage d’utilisation est dans le futur",
      outOfDate: "l’utilisation n’est pas à jour",
      resetDue: (label: string) => `réinitialisation de ${label} imminente`,
      providerWarning: "le fournisseur a signalé un avertissement",
    },
  },
  connections: {
    accountTokenLabel: "Jeton de compte",
    resumeConnection: "Reprendre la connexion",
    verifyingConnection: (name: string) => `${name} · Vérification de la connexion enregistrée`,
    disconnectNamed: (name: string) => `Déconnecter ${name}`,
    connectNamed: (name: string) => `Connecter ${name}`,
    connect: "Connecter",
    disconnect: "Déconnecter",
    switchToProfile: "Utiliser le profil et supprimer le jeton",
    useLocalProfile: "Utiliser le profil local",
    exploreSample: "Explorer les données fictives",
    finishRemoving: "Terminer la suppression de la clé enregistrée",
    replaceToken: "Remplacer le jeton",
    replaceTokenNamed: (name: string) => `Remplacer le jeton ${name}`,
    orderSaveFailed: "L’ordre des fournisseurs n’a pas pu être enregistré.",
    moved: (name: string, i: string, n: string) => `${name} déplacé en position ${i} sur ${n}.`,
    reorder: (name: string) => `Réordonner ${name}`,
    reorderTitle: "Faites glisser pour réordonner, ou sélectionnez et utilisez les flèches Haut et Bas",
    core: {
      rows: "Fournisseurs intégrés",
      state: {
        sampleEnabled: "Données fictives activées",
        notConnected: "Non connecté",
        localAccountsConnected: (n: number) =>
          plural(n, {
            one: `${formatNumber(n)} compte local connecté`,
            many: `${formatNumber(n)} de comptes locaux connectés`,
            other: `${formatNumber(n)} comptes locaux connectés`,
          }),
        localHistory: "Connecté · historique local",
        readingLocalHistory: "Lecture de l’historique local…",
        localProfile: "Profil local sélectionné",
        rateLimitedCached: "Débit limité (en cache)",
        cachedQuotas: "Quotas en cache",
        connectedWithToken: "Connecté avec un jeton de compte",
        connected: "Connecté",
        readingLimits: "Lecture des limites d’abonnement…",
        tokenNeedsAttention: "Le jeton de compte requiert votre attention",
        tokenSelected: "Jeton de compte sélectionné",
        localProfileRateLimited: "Profil local sélectionné · débit limité",
      },
      connectIntro: {
        claude: "Utiliser le profil Claude Code de cet appareil.",
        codex: "Utiliser le Codex CLI installé sur cet appareil.",
        cursor: "Utiliser votre connexion existante à l’application de bureau Cursor sur cet appareil.",
      },
      connectDetail: {
        claude: "Les limites de session et hebdomadaires en direct restent désactivées tant que vous n’activez pas l’utilisation de Claude en direct.",
        codex: "Tessaline lit votre connexion Codex dans son dossier de profil et demande à OpenAI les limites de votre forfait.",
        cursor:
          "Tessaline lit votre connexion Cursor dans les données locales de l’application de bureau et demande à Cursor l’utilisation de votre forfait.",
      },
      previewTitle: "Connectez-vous dans l’application de bureau.",
      previewNote:
        "Cet aperçu dans le navigateur ne peut pas lire les connexions locales. Explorez les données fictives pour découvrir Tessaline.",
      removeTokenFailed: "Le jeton enregistré n’a pas pu être supprimé. Essayez de vous déconnecter à nouveau.",
      noLocalProfile: "Aucun profil local trouvé. Votre jeton de compte reste sélectionné.",
      advancedToken: "Avancé : utiliser plutôt un jeton de compte",
      about: "À propos des connexions",
      aboutBody:
        "Tessaline lit chaque fournisseur avec la connexion que vous utilisez déjà sur cet ordinateur. Les jetons de compte et les clés des fournisseurs restent dans votre trousseau de clés ; rien n’est envoyé ailleurs qu’au fournisseur lui-même.",
      aboutPreview:
        "Dans l’application de bureau, Tessaline lit chaque fournisseur avec la connexion que vous utilisez déjà sur cet ordinateur.",
      descriptions: {
        claude: "Historique local enregistré",
        claudeLive: "Limites de session et hebdomadaires · historique local enregistré",
        codex: "Limites de session et hebdomadaires · historique local enregistré",
        cursor: "Utilisation incluse et dépenses à la demande",
      },
      demoNote: "Des données fictives sont affichées. Connectez un fournisseur pour lire votre propre utilisation.",
      signInsNote: "Les connexions utilisent les sessions des applications des fournisseurs sur cet ordinateur.",
      claudeLiveNote:
        "L’utilisation de Claude en direct est activée : Tessaline demande à Anthropic vos limites de session et hebdomadaires.",
      claudeLocalNote:
        "Claude affiche l’historique enregistré sur cet ordinateur jusqu’à ce que vous activiez l’utilisation en direct.",
    },
    claudeAccess: {
      enable: "Activer l’utilisation de Claude en direct",
      historyOnly: "Historique uniquement",
      confirm: "Activer le direct",
      intro:
        "Tessaline peut demander à Anthropic vos limites actuelles de session et hebdomadaires avec votre connexion Claude Code.",
      note: "Vous pouvez revenir à l’historique local à tout moment.",
    },
    token: {
      accessToken: "Jeton d’accès du compte",
      accountId: "Identifiant de compte ChatGPT (facultatif)",
      accountIdPlaceholder: "Déduit du jeton d’accès si possible",
      intro: (name: string) => `Utilisez un jeton de compte lorsque ${name} n’est pas connecté sur cet ordinateur.`,
      codexNote: "Collez le jeton d’accès de votre connexion ChatGPT.",
      cursorNote:
        "Collez le jeton de session de votre connexion Cursor : la valeur du cookie WorkosCursorSessionToken que votre navigateur conserve pour cursor.com une fois connecté à ce site.",
      unsupported: "Les jetons de compte ne sont pas une interface officielle et peuvent cesser de fonctionner.",
      storage: "Le jeton est conservé dans votre trousseau de clés, jamais dans les paramètres.",
      submit: "Connecter avec le jeton",
      checking: "Vérification du jeton…",
      failed: "Le jeton n’a pas pu être connecté. Réessayez.",
    },
    profiles: {
      heading: "Plusieurs comptes locaux",
      added: (n: number) =>
        plural(n, { one: `${formatNumber(n)} ajouté`, many: `${formatNumber(n)} ajoutés`, other: `${formatNumber(n)} ajoutés` }),
      intro: "Ajoutez un autre dossier de profil local pour suivre un second compte du même fournisseur.",
      folders:
        "Chaque dossier doit être un dossier de profil situé dans votre dossier personnel, et non celui du fournisseur par défaut.",
      provider: "Fournisseur",
      label: "Nom du compte",
      labelPlaceholder: "Compte personnel",
      directory: "Dossier du profil local",
      directoryPlaceholder: "Chemin absolu de votre profil local",
      add: "Ajouter un compte local",
      checking: "Vérification du profil…",
      previewRefused:
        "Ajoutez des comptes locaux dans l’application de bureau. L’aperçu dans le navigateur ne peut pas lire les profils locaux.",
      failed: "Ce profil local n’a pas pu être connecté.",
      duplicate: "Ce profil local est déjà connecté.",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: " (en pause)",
      pausedForToken: " (en pause pour la connexion par jeton)",
      activate: "Activer le profil",
      remove: "Supprimer",
      removeNamed: (label: string) => `Supprimer ${label}`,
    },
    keychain: {
      unlock: "Déverrouiller la connexion enregistrée",
      unlockShort: "Déverrouiller",
      unlockNamed: (name: string) => `Déverrouiller la connexion enregistrée de ${name}`,
      title: (name: string) => `Déverrouiller la connexion ${name}`,
      intro: "Votre trousseau de clés garde cette connexion enregistrée verrouillée.",
      continueNote:
        "Continuez, puis autorisez l’accès lorsque votre bureau demande de déverrouiller le trousseau de clés.",
      allowNote: "Tessaline ne lit que cette connexion enregistrée.",
      continue: "Déverrouiller le trousseau",
      waiting: "En attente du trousseau de clés…",
      refused: "L’accès au trousseau de clés n’a pas été accordé. Votre connexion enregistrée n’a pas changé.",
      needsPermission: "Le trousseau de clés a besoin d’une autorisation pour lire cette connexion enregistrée.",
    },
    additional: {
      heading: "Autres fournisseurs",
      intro: "Connectez les autres fournisseurs d’IA que vous utilisez. Chacun ne lit que sa propre utilisation.",
      search: "Rechercher",
      filter: "Filtrer les fournisseurs",
      filters: {
        all: "Tous",
        connected: "Connectés",
        attention: "À vérifier",
        api: "API",
        local: "Fichiers locaux",
        cli: "CLI",
      },
      noMatch: "Aucun fournisseur correspondant.",
      reading: "Lecture de l’utilisation…",
      attention: "À vérifier",
      replaceKey: (name: string) => `Remplacer la clé ${name}`,
      replaceKeyTitle: "Remplacer la clé",
      disconnecting: "Déconnexion…",
      removeFailed: "L’identifiant du fournisseur n’a pas pu être supprimé. Essayez de vous déconnecter à nouveau.",
      other: "Autres fournisseurs demandés",
      otherIntro: "Tessaline ne peut pas encore lire ces fournisseurs.",
      trackingUnavailable: "Suivi indisponible",
      openDashboard: (name: string) => `Ouvrir le tableau de bord ${name}`,
      openDashboardTitle: "Ouvrir le tableau de bord · suivi indisponible",
      dashboardFailed: "Le tableau de bord du fournisseur n’a pas pu être ouvert.",
      localAccess: "Tessaline lit les fichiers de ce fournisseur sur cet ordinateur. Rien n’est envoyé sur le réseau.",
      cliAccess: (name: string) => `Tessaline exécute l’outil en ligne de commande ${name} installé pour lire votre utilisation.`,
      apiAccess: (hosts: string) => `Les requêtes en lecture seule sont envoyées à ${hosts}.`,
      label: "Nom du compte",
      acknowledge: "Autoriser la connexion en lecture seule de ce fournisseur à l’utilisation.",
      localStorage: "Aucune clé n’est enregistrée.",
      cliStorage: "Aucune clé n’est enregistrée ; l’outil garde sa propre connexion.",
      apiStorage: "La clé est conservée dans votre trousseau de clés, jamais dans les paramètres.",
      checking: "Vérification du fournisseur…",
      failed: "Ce fournisseur n’a pas pu être connecté.",
      amounts: (name: string) => `Montants déclarés par ${name}`,
      readingNamed: (name: string) => `Lecture de l’utilisation de ${name}…`,
      cachedFrom: (time: string) => `Utilisation en cache depuis ${time}.`,
      cachedExpired: "Le relevé en cache a expiré.",
      reportedBy: (name: string, time: string) =>
        `Déclaré par ${name} · ${time}. Les soldes et crédits sont distincts des estimations locales de valeur des jetons.`,
      dashboard: "Tableau de bord d’utilisation",
      retry: "Réessayer",
    },
    legal: {
      title: "Avant de vous connecter",
      intro:
        "Tessaline lit vos quotas d’IA sur cet ordinateur avec les connexions que vous utilisez déjà. Veuillez d’abord lire la licence et les informations de confidentialité.",
      agree: "J’accepte la licence d’usage personnel et j’ai lu les informations de confidentialité.",
      accept: "Accepter et continuer",
      quit: "Quitter",
      quitFailed: "Quittez Tessaline depuis le menu de la zone de notification.",
      license: "Lire la licence complète",
      privacy: "Confidentialité et données locales",
      notices: "Licences tierces et liens vers les sources",
      noticesLoading: "Chargement des mentions…",
      noticesFailed:
        "Les mentions n’ont pas pu être chargées. Consultez le fichier THIRD_PARTY_NOTICES.txt fourni avec l’application.",
      noticesRegion: "Mentions tierces",
      kilobytes: (n: number) => `${formatNumber(n)} Ko`,
      showing: (shown: string, total: string) => `${shown} sur ${total} affichés`,
      showMore: "Afficher plus",
    },
    renderFailure: {
      heading: "Un problème est survenu.",
      body: "Tessaline n’a pas pu afficher ce panneau. Vos paramètres et vos connexions n’ont pas changé. Rechargez pour réessayer.",
      reload: "Recharger",
    },
  },
  settings: {
    panelResizeFailed: "Le panneau n’a pas pu être redimensionné.",
    startup: {
      heading: "Démarrage à l’ouverture de session",
      toggle: "Ouvrir Tessaline à l’ouverture de session",
      description:
        "Activé au premier démarrage de l’application installée. Démarre discrètement dans la zone de notification. Vous pouvez le désactiver ici ; ce réglage propre à cet ordinateur est exclu des importations de préférences.",
      readFailed: "Le réglage de démarrage du système est indisponible. Essayez de vérifier à nouveau.",
      on: "Tessaline démarrera à l’ouverture de session.",
      off: "Démarrage à l’ouverture de session désactivé.",
      notConfirmed: "Le système n’a pas confirmé le réglage de démarrage demandé.",
      changeFailed: "Le réglage de démarrage du système n’a pas pu être modifié. Vérifiez les autorisations et réessayez.",
      retry: "Vérifier à nouveau le démarrage",
    },
    pinned: {
      heading: "Garder le panneau ouvert",
      toggle: "Garder l’utilisation visible au-dessus des autres applications",
      description:
        "Le panneau reste ouvert lorsque le focus passe à une autre application. Cliquez sur l’icône de la zone de notification pour le masquer. Se désactive quand Tessaline quitte.",
      readFailed: "Le réglage du panneau est indisponible.",
      changeFailed: "Le réglage du panneau n’a pas pu être modifié. Réessayez.",
      retry: "Vérifier à nouveau le panneau",
    },
    shortcut: {
      heading: "Raccourci clavier",
      description:
        "Ouvrez Tessaline depuis n’importe quelle application. Utilise Ctrl. Désactivé au départ ; les combinaisons déjà prises restent à l’autre application.",
      modifiers: "Modificateurs",
      modifiersLabel: "Modificateurs du raccourci",
      shift: "Ctrl+Maj",
      alt: "Ctrl+Alt",
      letter: "Lettre",
      letterLabel: "Lettre du raccourci",
      apply: "Appliquer le raccourci",
      remove: "Supprimer le raccourci",
      active: (shortcut: string) => `Actif : ${shortcut}`,
      none: "Aucun raccourci clavier actif.",
      chooseOnDesktop: "Votre bureau vous demande de choisir les touches dans ses propres réglages de raccourcis. Une fois choisies, elles ouvrent Tessaline.",
      waitingForDesktop: (shortcut: string) => `En attente de votre bureau pour attribuer ${shortcut}. Une fois attribuées, les touches ouvrent Tessaline.`,
      notSaved: "Le raccourci a changé pour cette session, mais n’a pas pu être enregistré pour la prochaine fois.",
      failed: "Le raccourci n’a pas pu être modifié. Réessayez.",
    },
    diagnostics: {
      heading: "Diagnostic",
      export: "Exporter le diagnostic",
      refresh: "Actualiser le diagnostic",
      clear: "Effacer l’historique de diagnostic",
      preview: "Aperçu du diagnostic",
      saved: "Diagnostic enregistré sur cet ordinateur. Rien n’a été envoyé.",
      cancelled: "Exportation annulée.",
      failed: "Le diagnostic n’a pas pu être enregistré. Réessayez l’exportation.",
      refreshed: "Instantané de diagnostic mis à jour.",
      cleared: "Mesures de temps récentes effacées de la mémoire.",
    },
    refresh: {
      heading: "Actualisation automatique",
      description: "Gardez vos quotas à jour.",
      minutes: (n: number) => `${formatNumber(n)} min`,
      hour: "1 heure",
    },
    usageMode: {
      heading: "Mode d’utilisation",
      description: "Choisissez ce que les barres affichent.",
      left: "Restant",
      used: "Utilisé",
    },
    trayMetric: {
      heading: "Quota dans la zone de notification",
      description: "Choisissez le quota affiché. À défaut, la première période disponible est utilisée.",
      session: "Session",
      weekly: "Hebdomadaire",
      lowest: "Le plus bas",
    },
    trayProviders: {
      heading: "Fournisseurs dans la zone de notification",
      description:
        "Affichez le fournisseur ouvert, ou plusieurs côte à côte dans l’ordre de la barre latérale. Les relevés en cache apparaissent estompés.",
      one: "Un",
      upTo: (n: number) => `Jusqu’à ${formatNumber(n)}`,
    },
    trayPin: {
      heading: "Épingler une jauge dans la zone de notification",
      account: "Compte",
      follow: "Suivre la vue actuelle",
      unavailable: "Utilisation indisponible",
      window: "Période de quota",
      allowance: "Quota dans la zone de notification",
    },
    pacing: {
      heading: "Projection d’utilisation",
      toggle: "Afficher le rythme quand la durée de la période est connue",
      description:
        "Une estimation linéaire d’après l’utilisation jusqu’ici. Les habitudes de travail peuvent changer ; ce n’est pas un quota garanti.",
    },
    spacing: {
      heading: "Espacement de l’aperçu",
      toggle: "Aperçu compact",
      description: "Les mêmes relevés, avec moins d’espace entre les fournisseurs et les lignes de quota.",
    },
    resetStyle: {
      heading: "Minuteurs de réinitialisation",
      description: "Compte à rebours ou date et heure.",
      relative: "Relatif",
      absolute: "Absolu",
    },
    timeFormat: { heading: "Format de l’heure", auto: "Auto", hours: (n: number) => `${formatNumber(n)} h` },
    theme: {
      heading: "Apparence",
      description: "Système suit automatiquement votre appareil.",
      system: "Système",
      light: "Clair",
      dark: "Sombre",
      systemLabel: "thème du système",
      lightLabel: "thème clair",
      darkLabel: "thème sombre",
    },
    providers: {
      heading: "Fournisseurs",
      description: "Affichez, masquez et ordonnez vos fournisseurs.",
      up: (name: string) => `Monter ${name}`,
      down: (name: string) => `Descendre ${name}`,
      manage: "Gérer les connexions",
      more: "D’autres connexions sont disponibles sous Autres fournisseurs.",
    },
    layout: {
      heading: "Disposition de l’aperçu",
      description:
        "Les cartes de l’aperçu sont d’abord réduites. Cliquez sur l’en-tête d’un fournisseur pour développer ou réduire sa carte. Les jauges, montants et avertissements restent visibles ; les pages de détails gardent leur disposition complète.",
      restore: "Restaurer la disposition de l’aperçu",
      restoreNote:
        "Réduit les cartes et rétablit l’ordre des fournisseurs et le quota de la zone de notification. Conserve le thème, la visibilité, l’espacement, l’actualisation, les alertes, les notifications et les connexions.",
      restored: "Cartes de l’aperçu réduites, ordre des fournisseurs et quota de la zone de notification rétablis.",
      undo: "Annuler la réinitialisation de la disposition",
      undone: "Disposition précédente de l’aperçu restaurée.",
    },
    backup: {
      heading: "Sauvegarde des paramètres",
      description:
        "Exportez ou restaurez les préférences d’affichage, y compris la visibilité et l’ordre des fournisseurs. Les connexions, comptes locaux, alertes et le consentement restent sur cet appareil.",
      export: "Exporter les préférences",
      import: "Importer des préférences",
      file: "Fichier de préférences",
      exported: "Préférences exportées.",
      cancelled: "Export annulé.",
      exportFailed: "Les préférences n’ont pas pu être enregistrées. Réessayez l’export.",
      importCancelled: "Importation annulée.",
      refused:
        "Choisissez un fichier JSON de préférences Tessaline valide, de 64 Kio au maximum. Aucun paramètre n’a été modifié.",
      title: "Importer les préférences d’affichage ?",
      willChange: "Ces paramètres vont changer :",
      matches: "Ce fichier correspond à vos préférences d’affichage actuelles.",
      kept: "Vos connexions, comptes locaux, alertes et choix de confidentialité sont conservés. Cette importation ne connecte aucun fournisseur.",
      apply: "Appliquer les préférences",
      imported: "Préférences d’affichage importées. Les connexions, les alertes et le consentement ont été conservés.",
      undo: "Annuler l’importation des préférences",
      undone: "Préférences d’affichage précédentes restaurées.",
      fields: {
        theme: "Apparence",
        remaining: "Mode d’utilisation",
        refreshMinutes: "Intervalle d’actualisation",
        enabled: "Visibilité des fournisseurs",
        resetStyle: "Minuteurs de réinitialisation",
        timeFormat: "Format de l’heure",
        providerOrder: "Ordre des fournisseurs",
        historyDays: "Période d’historique",
        pacing: "Projection d’utilisation",
        compactOverview: "Espacement de l’aperçu",
        trayMetric: "Quota dans la zone de notification",
      },
    },
    alerts: {
      heading: "Alertes d’utilisation personnalisées",
      description:
        "Alertes dans l’application à partir des quotas récents des fournisseurs connectés, tant que Tessaline est ouvert. Claude nécessite l’accès à l’utilisation en direct. Les valeurs en cache, expirées, d’historique local et de démo ne déclenchent pas d’alerte.",
      region: "Alertes d’utilisation",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name} : ${label} utilisé à ${used} % (alerte à ${threshold} %).`,
      dismiss: "Ignorer",
      dismissLabel: (message: string) => `Ignorer ${message}`,
      provider: "Fournisseur",
      threshold: "Alerte à ( % utilisé)",
      add: "Ajouter une alerte",
      rule: (name: string, threshold: string) => `${name} · ${threshold} % utilisé`,
      remove: "Supprimer",
      removeLabel: (name: string, threshold: string) => `Supprimer l’alerte ${name} à ${threshold} %`,
    },
    notifications: {
      heading: "Notifications du bureau",
      toggle: "Envoyer des notifications d’utilisation",
      intro: (status: string) =>
        `${status} Les notifications indiquent le fournisseur, le nom du quota et l’événement, sans les noms de compte. Le mode Ne pas déranger et les préférences de notification de votre bureau déterminent si elles s’affichent.`,
      status: {
        preview: "Disponible dans l’application de bureau installée.",
        unavailable: "Les paramètres de notification du système sont indisponibles.",
        authorized: "Notifications autorisées par le système.",
        provisional: "Votre bureau autorise les notifications discrètes.",
        denied: "Notifications bloquées dans les paramètres de notification du système.",
        notDetermined: "Activez-les pour demander l’autorisation au système.",
        checking: "Vérification des paramètres de notification…",
      },
      low: "Moins de 10 % du quota restant",
      thresholds: "Seuils des alertes d’utilisation personnalisées",
      pace: "Le rythme approche ou dépasse la limite",
      reset: "Me prévenir avant la réinitialisation",
      resetLabel: "Rappel avant la réinitialisation",
      off: "Désactivé",
      details:
        "Chaque notification n’est envoyée qu’une fois par période de quota et ne revient qu’après la réinitialisation de cette période. Trois notifications au plus sont envoyées ensemble, une fois par minute au plus. Les valeurs en cache, fictives, d’historique local ou périmées ne déclenchent jamais de notification.",
      deniedHelp:
        "Les notifications de Tessaline sont désactivées dans les paramètres de notification de votre bureau. Autorisez-les, puis vérifiez à nouveau.",
      openSettings: "Ouvrir les paramètres de notification",
      recheck: "Vérifier à nouveau les paramètres de notification",
      history: "Historique des notifications",
      historyDescription:
        "Tessaline garde la trace des notifications qu’il a demandées, pour qu’aucune ne soit répétée dans la même période de quota. L’effacer permet de renvoyer les notifications encore dues et réactive les notifications en pause.",
      clearHistory: "Effacer l’historique des notifications",
      notSaved: "Les préférences de notification n’ont pas pu être enregistrées. Réessayez.",
      readFailed: "Les paramètres de notification du système n’ont pas pu être lus. Essayez de vérifier à nouveau.",
      notAllowed:
        "Les notifications ne sont pas autorisées. Autorisez Tessaline dans les paramètres de notification du système, puis vérifiez à nouveau.",
      requestFailed:
        "L’autorisation d’envoyer des notifications n’a pas pu être demandée. Vérifiez les paramètres de notification de votre bureau et réessayez.",
      storageFailed:
        "L’historique des notifications n’a pas pu être lu ou enregistré. Notifications en pause : libérez de l’espace ou effacez l’historique, puis réessayez.",
      clearFailed:
        "L’historique des notifications n’a pas pu être effacé. Vérifiez l’espace de stockage disponible et réessayez.",
      openFailed: "Ouvrez Notifications dans les paramètres de votre bureau et autorisez Tessaline.",
      paused: (reason: string) =>
        `${reason} Notifications en pause : effacez l’historique pour relancer les alertes qui ont échoué.`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "5 h glissantes",
  "A private Claude renewal workspace could not be created.":
    "Un espace privé de renouvellement Claude n’a pas pu être créé.",
  "A private Codex token session could not be created.":
    "Une session privée de jeton Codex n’a pas pu être créée.",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "Une connexion sécurisée au fournisseur n’a pas pu être vérifiée. Si un antivirus avec analyse HTTPS, un filtre réseau ou un proxy inspecte le trafic, assurez-vous que son certificat est approuvé par votre système d’exploitation, puis réessayez.",
  "API key":
    "Clé d’API",
  "Access token":
    "Jeton d’accès",
  "Account balance":
    "Solde du compte",
  "Account lifetime spend":
    "Dépenses totales du compte",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "Quota du compte indiqué par la requête de contrôle get_usage_info de Qoder CLI. Aucune invite n’est envoyée et les crédits de session ne sont pas ajoutés à l’utilisation du compte. Qoder gère sa propre connexion. Aucune heure de réinitialisation ni conversion en dollars n’est déduite.",
  "Account token could not be secured.":
    "Le jeton de compte n’a pas pu être sécurisé.",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "Limites Go de l’ensemble du compte indiquées par OpenCode. Les soldes Zen et l’historique local des requêtes ne sont pas inclus dans cette connexion.",
  "Add-on allowance":
    "Quota complémentaire",
  "Agent usage":
    "Utilisation de l’agent",
  "Agentic research remaining":
    "Recherche agentique restante",
  "Antigravity OAuth access token":
    "Jeton d’accès OAuth Antigravity",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "Résumé des quotas Cloud Code de production d’Antigravity avec un jeton d’accès OAuth fourni. Les réserves manquantes restent indisponibles. Argon reste à part ; pas de modèle de substitution fictif, de découverte de port local ni de renouvellement OAuth. Le forfait n’est pas déduit.",
  "Argon weekly":
    "Argon hebdomadaire",
  "Available requests":
    "Requêtes disponibles",
  "Balance":
    "Solde",
  "Billing-period energy":
    "Énergie de la période de facturation",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "Quota BytePlus Coding Plan de l’identité Ark CLI active. Les périodes personnelles et celles des sièges d’équipe associés restent séparées ; pas de balayage des sièges par l’administrateur ni d’estimation en dollars ou en jetons. La CLI gère sa connexion ; Tessaline ne modifie jamais le profil et ne lance jamais de connexion.",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "Quota de Kiro IDE en cache à son horodatage d’enregistrement, valable 15 minutes au plus. Ouvrez le tableau de bord du compte dans Kiro pour le mettre à jour. Aucune lecture d’identifiants, actualisation de jeton ni requête en direct.",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "Quota en cache de l’IDE JetBrains mis à jour le plus récemment, à la date de modification du fichier. Actualisez AI Assistant dans cet IDE pour le mettre à jour. Les comptes de plusieurs IDE ne sont pas combinés.",
  "Character allowance":
    "Quota de caractères",
  "Characters used":
    "Caractères utilisés",
  "Chat":
    "Chat",
  "Choose a 30, 90, or 365 day history window.":
    "Choisissez un historique de 30, 90 ou 365 jours.",
  "Choose a JSON file up to 64 KiB.":
    "Choisissez un fichier JSON de 64 Kio au plus.",
  "Choose a local file for the export.":
    "Choisissez un fichier local pour l’export.",
  "Choose a local preferences file.":
    "Choisissez un fichier de préférences local.",
  "Choose a local profile directory inside your own home folder.":
    "Choisissez un dossier de profil local dans votre dossier personnel.",
  "Choose a regular JSON file.":
    "Choisissez un fichier JSON ordinaire.",
  "Choose an absolute local profile directory under your home folder.":
    "Choisissez un dossier de profil local absolu dans votre dossier personnel.",
  "Choose one to three usage notifications.":
    "Choisissez une à trois notifications d’utilisation.",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "Claude Code n’a pas encore pu renouveler l’accès à l’utilisation. Tessaline réessaiera automatiquement.",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "Claude Code n’a pas pu lancer le renouvellement automatique. Mettez à jour la CLI officielle de Claude Code.",
  "Claude renewal is unavailable. Restart Tessaline.":
    "Le renouvellement de Claude est indisponible. Redémarrez Tessaline.",
  "Claude session":
    "Session Claude",
  "Claude subscription tokens are not supported.":
    "Les jetons d’abonnement Claude ne sont pas pris en charge.",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "Les jetons d’abonnement Claude ne sont pas pris en charge. Sa connexion à l’historique local est facultative.",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "Les jetons d’abonnement Claude ne sont pas pris en charge. Utilisez sa connexion facultative à l’historique local.",
  "Claude weekly":
    "Claude hebdomadaire",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "Historique des requêtes de Cline VS Code/ancienne CLI sur cet appareil. Les jetons de cache sont séparés dans cette source. Aucune déduction de quota, de facturation ni de titulaire du compte.",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "Soldes cloud uniquement. Les membres de l’équipe peuvent partager ces soldes. Les modèles locaux ne sont pas comptés.",
  "Cloud project ID":
    "ID du projet Cloud",
  "Codex app-server initialization failed. Update the official CLI.":
    "L’initialisation de Codex app-server a échoué. Mettez à jour la CLI officielle.",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "Codex n’a pas pu accepter le jeton de compte. Vérifiez le jeton et l’ID du compte, et mettez à jour la CLI officielle si nécessaire.",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "Codex n’a pas pu lire les quotas. Connectez-vous avec la CLI officielle ; les comptes utilisant seulement une clé d’API peuvent ne pas fournir de quotas de forfait.",
  "Codex quota lookup timed out. Local history is still available.":
    "La lecture des quotas Codex a expiré. L’historique local reste disponible.",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "Quotas de requêtes Coding Plan de la console régionale choisie. Le quota sur cinq heures se rétablit en continu. Token Plan, la facturation par jetons de modèle et les autres régions sont exclus ; aucun renouvellement d’identifiants.",
  "Completions":
    "Complétions",
  "Credit balance":
    "Solde de crédits",
  "Credits":
    "Crédits",
  "Credits remaining":
    "Crédits restants",
  "Current overage":
    "Dépassement actuel",
  "Cursor models":
    "Modèles Cursor",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "Cursor a renvoyé une connexion non prise en charge. Reconnectez-vous dans Cursor ou connectez un jeton d’accès de compte.",
  "Cursor's decrypted sign-in is not supported.":
    "La connexion déchiffrée de Cursor n’est pas prise en charge.",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "La connexion chiffrée de Cursor est mal formée. Reconnectez-vous dans Cursor.",
  "Cursor's encrypted sign-in version is not supported.":
    "La version de la connexion chiffrée de Cursor n’est pas prise en charge.",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "La connexion locale de Cursor n’a pas pu être ouverte. Fermez et rouvrez Cursor, puis réessayez.",
  "Cursor's sign-in database is unavailable.":
    "La base de données de connexion de Cursor est indisponible.",
  "Cursor's sign-in key could not be derived.":
    "La clé de connexion de Cursor n’a pas pu être dérivée.",
  "DIEM balance":
    "Solde DIEM",
  "Daily":
    "Quotidien",
  "DeepSeek reports insufficient balance for API calls.":
    "DeepSeek signale un solde insuffisant pour les appels d’API.",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "Duck.ai ne fournit pas encore de données d’utilisation que Tessaline peut lire.",
  "Edit prediction limit":
    "Limite de prédictions",
  "Edit predictions":
    "Prédictions de modification",
  "Edit predictions used":
    "Prédictions utilisées",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "Activez l’utilisation de Claude en direct dans Connexions pour lire les limites en direct. L’historique local reste disponible.",
  "Energy remaining":
    "Énergie restante",
  "Enter a valid account access token without spaces or line breaks.":
    "Saisissez un jeton d’accès de compte valide, sans espaces ni sauts de ligne.",
  "Enter a valid provider API key or access token without whitespace.":
    "Saisissez une clé d’API ou un jeton d’accès valide du fournisseur, sans espaces.",
  "Enter a valid provider project or account ID.":
    "Saisissez un ID de projet ou de compte valide du fournisseur.",
  "Enter an account access token, not an API key.":
    "Saisissez un jeton d’accès de compte, pas une clé d’API.",
  "Enter the provider access token and its project or account ID.":
    "Saisissez le jeton d’accès du fournisseur et son ID de projet ou de compte.",
  "Enter your positive numeric Zed user ID.":
    "Saisissez votre ID utilisateur Zed (nombre positif).",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "Point d’accès expérimental des limites de débit grand public, avec un jeton d’accès de compte fourni. Le solde de facturation de l’API, l’extraction d’identifiants du navigateur ou de l’application et le contournement des vérifications ne sont pas inclus. Aucun quota total ni heure de réinitialisation n’est déduit.",
  "External or custom XML entities are not supported.":
    "Les entités XML externes ou personnalisées ne sont pas prises en charge.",
  "Extra balance":
    "Solde supplémentaire",
  "Extra usage balance":
    "Solde d’utilisation supplémentaire",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "Limites de l’organisation par défaut de Factory, à partir d’un jeton d’accès fourni explicitement. Aucune actualisation d’identifiants, découverte de connexion locale ni recours à l’ancienne réserve de jetons.",
  "Fireworks API key":
    "Clé d’API Fireworks",
  "Fireworks account ID":
    "ID du compte Fireworks",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "Résumé de facturation valorisée de Fireworks pour les 30 derniers jours UTC, aujourd’hui compris. Les coûts quotidiens peuvent arriver en retard. Il ne s’agit ni d’un solde de crédits, ni d’un quota Fire Pass, ni d’une facture payée, et il n’est pas ajouté aux estimations de coûts locales.",
  "Free":
    "Gratuit",
  "Free allowance":
    "Quota gratuit",
  "Free balance":
    "Solde gratuit",
  "Free credit allowance":
    "Crédits gratuits alloués",
  "Free credits remaining":
    "Crédits gratuits restants",
  "Free tier":
    "Offre gratuite",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "Quota Gemini Code Assist pour le jeton OAuth et le projet Cloud fournis. Les réserves par modèle restent séparées. Aucune déduction, intégration de projet ni renouvellement d’identifiants.",
  "Gemini OAuth access token":
    "Jeton d’accès OAuth Gemini",
  "GitHub OAuth access token":
    "Jeton d’accès OAuth GitHub",
  "Granted credits":
    "Crédits accordés",
  "Included balance":
    "Solde inclus",
  "Individual credits":
    "Crédits individuels",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "Installez la CLI officielle BytePlus Ark et connectez-vous-y avant de vous connecter ici.",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "Installez la CLI officielle de Codex et connectez-vous-y pour lire les quotas. L’historique local fonctionne toujours.",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "Installez la CLI officielle de Codex pour utiliser un jeton de compte fourni. Aucune connexion à la CLI ni historique local n’est nécessaire.",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "Installez la CLI officielle de Qoder et connectez-vous-y, puis reconnectez-vous ici.",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "Installez la CLI native officielle de Claude Code pour renouveler automatiquement l’accès à l’utilisation.",
  "Invalid panel resize request":
    "Demande de redimensionnement du panneau non valide",
  "Invalid usage notification.":
    "Notification d’utilisation non valide.",
  "Invalid usage wake request.":
    "Demande de réveil d’utilisation non valide.",
  "Key allowance":
    "Quota de la clé",
  "Key remaining allowance":
    "Quota restant de la clé",
  "Key spend this month":
    "Dépenses de la clé ce mois-ci",
  "Key spend this week":
    "Dépenses de la clé cette semaine",
  "Key spend today":
    "Dépenses de la clé aujourd’hui",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "Kimi a renvoyé des champs de quota contradictoires. Les compteurs en direct sont affichés ; les ratios contradictoires sont omis.",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "Kiro n’a aucun quota enregistré daté. Ouvrez d’abord le tableau de bord de son compte.",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "Kiro n’a aucun quota enregistré non expiré pris en charge. Aucun quota nul n’a été déduit.",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "Le quota enregistré de Kiro date de plus de 15 minutes ou porte un horodatage futur. Actualisez le tableau de bord du compte dans Kiro.",
  "Labs remaining":
    "Labs restants",
  "Last 30 days":
    "30 derniers jours",
  "Legacy credit allowance":
    "Ancien quota de crédits",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "Données de l’ancien compte à crédits, issues de la requête d’utilisation en lecture seule de Warp. Les comptes facturés en dollars peuvent ne pas exposer ces champs. Les attributions de l’espace de travail et de l’utilisateur ne sont pas combinées ; les crédits ne sont pas convertis en dollars.",
  "Legacy credits used":
    "Anciens crédits utilisés",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "Les enregistrements d’utilisation locaux n’ont pas pu être interprétés. Aucune utilisation nulle n’a été déduite.",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "Microsoft Copilot ne fournit pas encore de données d’utilisation que Tessaline peut lire.",
  "Missing IDE quota allowance.":
    "Quota de l’IDE manquant.",
  "Missing IDE quota usage.":
    "Utilisation du quota de l’IDE manquante.",
  "Monthly":
    "Mensuel",
  "Monthly cap":
    "Plafond mensuel",
  "Monthly characters":
    "Caractères mensuels",
  "Monthly credits remaining":
    "Crédits mensuels restants",
  "Monthly included credits":
    "Crédits mensuels inclus",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "Historique de l’appareil Muse : total_tokens indiqué s’il est disponible, sinon seulement input_tokens + output_tokens enregistrés. Les champs de cache et de raisonnement ne sont jamais ajoutés séparément. Il ne s’agit ni d’un quota d’abonnement ni d’une facture.",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "Neuralwatt ne signale aucun abonnement actif. Les soldes disponibles sont affichés.",
  "No JetBrains IDE settings were found.":
    "Aucun paramètre d’IDE JetBrains n’a été trouvé.",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "Aucune utilisation active de Coding Plan n’a été renvoyée pour cette connexion à la console et cette région. Aucun quota n’a été déduit.",
  "No active Cursor allowance is available for this account.":
    "Aucun quota Cursor actif n’est disponible pour ce compte.",
  "No bounded saved Kiro quota was found.":
    "Aucun quota Kiro enregistré et borné n’a été trouvé.",
  "No key required":
    "Aucune clé requise",
  "No local usage files could be read.":
    "Aucun fichier d’utilisation local n’a pu être lu.",
  "No readable Kiro IDE state was found.":
    "Aucun état lisible de Kiro IDE n’a été trouvé.",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "Aucun dossier d’utilisation local lisible n’a été trouvé. Ouvrez d’abord le fournisseur et utilisez-le un peu.",
  "No recorded session files were found. Use the provider first.":
    "Aucun fichier de session enregistré n’a été trouvé. Utilisez d’abord le fournisseur.",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "Aucun quota AI Assistant enregistré n’a été trouvé. Ouvrez d’abord AI Assistant dans votre IDE.",
  "No saved token. Add a connection in Connections.":
    "Aucun jeton enregistré. Ajoutez une connexion dans Connexions.",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "Aucun fichier d’utilisation local pris en charge n’a été trouvé. Ouvrez d’abord le fournisseur et utilisez-le un peu.",
  "No supported provider profile was found in that directory.":
    "Aucun profil de fournisseur pris en charge n’a été trouvé dans ce dossier.",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "Aucune utilisation Cline par requête prise en charge n’a été trouvée. Les formats de session SDK actuels et les requêtes supprimées agrégées ne sont pas interprétés comme utilisation quotidienne.",
  "Not available yet":
    "Pas encore disponible",
  "Notification permission could not be requested.":
    "L’autorisation des notifications n’a pas pu être demandée.",
  "Notification settings could not be read.":
    "Les paramètres de notification n’ont pas pu être lus.",
  "On-demand":
    "À la demande",
  "On-demand (team)":
    "À la demande (équipe)",
  "Open the installed app before enabling Start at login.":
    "Ouvrez l’application installée avant d’activer le démarrage à l’ouverture de session.",
  "Opus":
    "Opus",
  "Orb usage":
    "Utilisation d’Orb",
  "Organization allowance":
    "Quota de l’organisation",
  "Other models":
    "Autres modèles",
  "Paid balance":
    "Solde payé",
  "Panel positioning failed":
    "Le positionnement du panneau a échoué",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "Historique partiel des requêtes Cline. Les lignes agrégées supprimées ou de sous-agents sans date de requête d’origine sont exclues. Aucune déduction de quota ni de facturation.",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "Historique de l’appareil partiel : certains enregistrements n’ont pas pu être lus. Aucun quota ni état de facturation n’est déduit.",
  "Pay as you go":
    "Paiement à l’usage",
  "Pay-as-you-go cap":
    "Plafond du paiement à l’usage",
  "Personal":
    "Personnel",
  "Personal credits used":
    "Crédits personnels utilisés",
  "Plan allowance":
    "Quota du forfait",
  "Pro":
    "Pro",
  "Pro trial":
    "Essai Pro",
  "Provider credential could not be secured.":
    "L’identifiant du fournisseur n’a pas pu être sécurisé.",
  "Purchased credits":
    "Crédits achetés",
  "Purchased credits remaining":
    "Crédits achetés restants",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "Qoder n’a pas pu lire l’utilisation du compte. Ouvrez Qoder et vérifiez sa connexion.",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "Qoder a fermé sa sortie sans renvoyer l’utilisation. Mettez Qoder à jour, puis réessayez.",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "Qoder a planté ou a été arrêté de force avant de renvoyer l’utilisation. Réessayez, ou réinstallez Qoder si cela se reproduit.",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "Qoder n’a pas renvoyé l’utilisation à temps. Ouvrez Qoder, connectez-vous et réessayez.",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "Qoder s’est arrêté sans renvoyer l’utilisation. Lancez Qoder dans un terminal pour vérifier sa connexion, puis réessayez.",
  "Qoder input is unavailable.":
    "L’entrée de Qoder est indisponible.",
  "Qoder output is unavailable.":
    "La sortie de Qoder est indisponible.",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "Qoder a demandé une action interactive. Ouvrez Qoder séparément ; Tessaline n’approuve ni outils ni actions de connexion.",
  "Qoder returned an unsupported usage response.":
    "Qoder a renvoyé une réponse d’utilisation non prise en charge.",
  "Qoder returned too many unrelated control messages.":
    "Qoder a renvoyé trop de messages de contrôle sans rapport.",
  "Qoder's usage request could not be sent.":
    "La demande d’utilisation de Qoder n’a pas pu être envoyée.",
  "Qoder's usage response could not be read.":
    "La réponse d’utilisation de Qoder n’a pas pu être lue.",
  "Qoder's usage response exceeds the read limit.":
    "La réponse d’utilisation de Qoder dépasse la limite de lecture.",
  "Queries remaining":
    "Recherches restantes",
  "Rated billing line items":
    "Postes de facturation valorisés",
  "Rated cost · 30 UTC days":
    "Coût valorisé · 30 jours UTC",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "RPC de solde Amp en lecture seule. Les jours de renouvellement arrondis et les taux de réapprovisionnement ne sont pas des heures de réinitialisation exactes.",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "Lit le quota d’IA que les IDE JetBrains conservent sur cet ordinateur.",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "Lit les quotas de requêtes Gemini CLI de votre projet Google Cloud avec votre jeton d’accès OAuth.",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "Lit le solde du compte de votre clé d’API DeepSeek, dans chaque devise du compte.",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "Lit les soldes et les limites de débit que Venice indique pour votre clé d’API.",
  "Reads the billing summary of your Fireworks account.":
    "Lit le résumé de facturation de votre compte Fireworks.",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "Lit le quota de caractères de votre abonnement ElevenLabs et sa date de renouvellement.",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "Lit le solde de crédits et les dépenses de votre équipe Vercel AI Gateway.",
  "Reads the credits and limits of your Grok plan.":
    "Lit les crédits et les limites de votre forfait Grok.",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "Lit les crédits et le nombre de requêtes que CrofAI indique pour votre clé d’API.",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "Lit les crédits et le quota d’abonnement de votre compte Nous Portal.",
  "Reads the credits and subscription of your Command Code account.":
    "Lit les crédits et l’abonnement de votre compte Command Code.",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "Lit les crédits de votre connexion Kiro dans les fichiers que Kiro conserve sur cet ordinateur.",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "Lit les quotas de prédictions de modification et d’invites de votre forfait Zed.",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "Lit les quotas d’énergie et de requêtes de votre forfait Neuralwatt.",
  "Reads the free allowance and credit balance of your Amp account.":
    "Lit le quota gratuit et le solde de crédits de votre compte Amp.",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "Lit les quotas par modèle de votre connexion Antigravity avec son jeton d’accès OAuth.",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "Lit les quotas de requêtes premium et de chat de votre forfait GitHub Copilot.",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "Lit les quotas d’invites et d’outils de votre forfait de code BigModel.",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "Lit les quotas d’invites et d’outils de votre forfait de code Z.ai.",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "Lit les crédits d’invites et les quotas de votre forfait Windsurf.",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "Lit les invites restantes de votre forfait de code MiniMax sur la plateforme Chine.",
  "Reads the prompts left in your MiniMax coding plan.":
    "Lit les invites restantes de votre forfait de code MiniMax.",
  "Reads the query counts that Perplexity reports for your account.":
    "Lit le nombre de recherches que Perplexity indique pour votre compte.",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "Lit les quotas de requêtes de votre Alibaba Cloud Coding Plan.",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "Lit les quotas de requêtes de votre Alibaba Coding Plan sur le site Chine.",
  "Reads the request allowances of your Kimi Code plan.":
    "Lit les quotas de requêtes de votre forfait Kimi Code.",
  "Reads the request allowances of your Synthetic subscription.":
    "Lit les quotas de requêtes de votre abonnement Synthetic.",
  "Reads the request limits of your Warp plan.":
    "Lit les limites de requêtes de votre forfait Warp.",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "Lit l’utilisation par session et hebdomadaire de votre forfait Ollama Cloud.",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "Lit les sessions que pi enregistre sur cet ordinateur, avec leur nombre de jetons.",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "Lit la limite de dépenses de votre clé OpenRouter et les crédits restants du compte.",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "Lit l’historique des tâches que Cline enregistre sur cet ordinateur, avec le nombre de jetons et les coûts.",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "Lit les quotas de jetons de votre organisation Factory Droid hébergée en Europe.",
  "Reads the token allowances of your Factory Droid organization.":
    "Lit les quotas de jetons de votre organisation Factory Droid.",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "Lit le quota d’utilisation que Pioneer indique pour votre clé d’API.",
  "Reads the usage allowances of your Devin plan.":
    "Lit les quotas d’utilisation de votre forfait Devin.",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "Lit l’utilisation que Meta Muse enregistre dans ses fichiers sur cet ordinateur.",
  "Reads the usage that Xal records in its files on this computer.":
    "Lit l’utilisation que Xal enregistre dans ses fichiers sur cet ordinateur.",
  "Reads the usage that Zcode records in its files on this computer.":
    "Lit l’utilisation que Zcode enregistre dans ses fichiers sur cet ordinateur.",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "Lit les périodes d’utilisation de votre abonnement OpenCode Go ou Go Plus.",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "Lit les quotas de votre BytePlus Coding Plan avec l’outil en ligne de commande BytePlus Ark installé sur cet ordinateur.",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "Lit vos crédits Qoder avec l’outil en ligne de commande Qoder installé sur cet ordinateur.",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "Enregistré sur cet appareil dans le fuseau horaire local. Il ne s’agit ni d’un quota de compte, ni d’une facture, ni d’un état d’abonnement.",
  "Reported usage":
    "Utilisation indiquée",
  "Request allowance":
    "Quota de requêtes",
  "Requests used":
    "Requêtes utilisées",
  "Research remaining":
    "Recherche restante",
  "Saved IDE allowance":
    "Quota IDE enregistré",
  "Saved bonus credits":
    "Crédits bonus enregistrés",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "La connexion enregistrée est verrouillée. Ouvrez Connexions et choisissez Déverrouiller la connexion enregistrée.",
  "Saved credential belongs to another provider.":
    "L’identifiant enregistré appartient à un autre fournisseur.",
  "Saved credits":
    "Crédits enregistrés",
  "Saved provider credential could not be opened.":
    "L’identifiant enregistré du fournisseur n’a pas pu être ouvert.",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "Le jeton enregistré appartient à un autre fournisseur. Reconnectez-le dans Connexions.",
  "Saved token could not be opened. Replace it in Connections.":
    "Le jeton enregistré n’a pas pu être ouvert. Remplacez-le dans Connexions.",
  "Saved trial credits":
    "Crédits d’essai enregistrés",
  "Session":
    "Session",
  "Shared weekly pool":
    "Réserve hebdomadaire partagée",
  "Sign in to Claude Code on this device, then refresh here.":
    "Connectez-vous à Claude Code sur cet appareil, puis actualisez ici.",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "Connectez-vous à Claude Code avec votre abonnement Claude pour lire les limites d’utilisation.",
  "Sign in to Cursor on this device, then try again.":
    "Connectez-vous à Cursor sur cet appareil, puis réessayez.",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "Connectez-vous avec BytePlus Ark CLI, puis reconnectez-vous ici. Tessaline ne lance pas de procédure de connexion.",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "Certaines périodes Factory sont manquantes ou expirées et ont été omises. Aucun quota inutilisé n’a été déduit. Cette connexion utilise un jeton d’accès fourni explicitement ; reconnectez-vous dans Droid lorsqu’il expire.",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "Certains champs du fournisseur sont indisponibles pour cet identifiant. Les valeurs disponibles sont affichées.",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "Dépenses ce mois-ci",
  "Student":
    "Étudiant",
  "Subscription":
    "Abonnement",
  "Subscription credits":
    "Crédits d’abonnement",
  "Team":
    "Team",
  "Team credit balance":
    "Solde de crédits de l’équipe",
  "Team lifetime spend":
    "Dépenses totales de l’équipe",
  "Team seat":
    "Siège d’équipe",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "Tessaline n’a pas pu se connecter au fournisseur. Vérifiez votre connexion Internet, votre VPN ou vos paramètres de proxy, puis réessayez.",
  "The BytePlus usage reader could not complete.":
    "Le lecteur d’utilisation BytePlus n’a pas pu terminer.",
  "The ChatGPT account ID is not valid.":
    "L’ID du compte ChatGPT n’est pas valide.",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "Le fichier d’identifiants de Claude Code est lisible par d’autres utilisateurs. Restreignez ses autorisations avant d’activer l’utilisation en direct.",
  "The Claude Code sign-in could not be checked.":
    "La connexion Claude Code n’a pas pu être vérifiée.",
  "The Claude Code sign-in could not be read.":
    "La connexion Claude Code n’a pas pu être lue.",
  "The Claude Code sign-in format is not supported.":
    "Le format de la connexion Claude Code n’est pas pris en charge.",
  "The Claude Code sign-in is unexpectedly large.":
    "La connexion Claude Code est anormalement volumineuse.",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "Le jeton de compte Codex ne peut pas lire les limites d’abonnement. Remplacez-le dans Connexions.",
  "The Codex app-server request could not be sent.":
    "La requête à Codex app-server n’a pas pu être envoyée.",
  "The Codex app-server response exceeded the safe size limit.":
    "La réponse de Codex app-server a dépassé la taille limite de sécurité.",
  "The Codex app-server returned an unsupported response.":
    "Codex app-server a renvoyé une réponse non prise en charge.",
  "The Codex quota lookup could not complete.":
    "La lecture des quotas Codex n’a pas pu aboutir.",
  "The Codex token lookup could not complete.":
    "La vérification du jeton Codex n’a pas pu aboutir.",
  "The Fireworks account ID is missing.":
    "L’ID du compte Fireworks est manquant.",
  "The Fireworks usage endpoint is invalid.":
    "Le point d’accès d’utilisation de Fireworks n’est pas valide.",
  "The IDE configuration directory is unavailable.":
    "Le dossier de configuration de l’IDE est indisponible.",
  "The IDE has not saved an AI Assistant quota.":
    "L’IDE n’a enregistré aucun quota AI Assistant.",
  "The IDE quota JSON is invalid.":
    "Le JSON du quota de l’IDE n’est pas valide.",
  "The IDE quota XML is invalid.":
    "Le XML du quota de l’IDE n’est pas valide.",
  "The IDE quota attribute cannot be decoded.":
    "L’attribut de quota de l’IDE ne peut pas être décodé.",
  "The IDE quota attribute is invalid.":
    "L’attribut de quota de l’IDE n’est pas valide.",
  "The IDE quota file exceeds the read limit.":
    "Le fichier de quota de l’IDE dépasse la limite de lecture.",
  "The IDE settings directory could not be inspected.":
    "Le dossier de paramètres de l’IDE n’a pas pu être examiné.",
  "The IDE settings entry could not be inspected.":
    "L’entrée de paramètres de l’IDE n’a pas pu être examinée.",
  "The Kiro database could not be configured.":
    "La base de données de Kiro n’a pas pu être configurée.",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "La requête à la console Model Studio a échoué. Vérifiez votre connexion à la console et vos autorisations Coding Plan.",
  "The Qoder usage reader could not complete.":
    "Le lecteur d’utilisation Qoder n’a pas pu terminer.",
  "The account token could not be removed.":
    "Le jeton de compte n’a pas pu être supprimé.",
  "The account token could not be saved.":
    "Le jeton de compte n’a pas pu être enregistré.",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "Le jeton de compte a expiré ou ne peut pas lire les limites d’abonnement. Remplacez-le dans Connexions.",
  "The app location could not be read.":
    "L’emplacement de l’application n’a pas pu être lu.",
  "The application is exiting.":
    "L’application est en cours de fermeture.",
  "The billing date range is unavailable.":
    "La période de facturation est indisponible.",
  "The built-in provider catalog is unavailable.":
    "Le catalogue de fournisseurs intégré est indisponible.",
  "The built-in provider request is invalid.":
    "La requête du fournisseur intégré n’est pas valide.",
  "The changed login setting could not be verified.":
    "Le réglage d’ouverture de session modifié n’a pas pu être vérifié.",
  "The command could not complete.":
    "La commande n’a pas pu aboutir.",
  "The configuration directory is unavailable.":
    "Le dossier de configuration est indisponible.",
  "The export could not be created in this folder.":
    "L’export n’a pas pu être créé dans ce dossier.",
  "The export could not be saved. The previous file was kept.":
    "L’export n’a pas pu être enregistré. Le fichier précédent a été conservé.",
  "The export dialog could not be opened.":
    "La boîte de dialogue d’export n’a pas pu s’ouvrir.",
  "The export format or size is invalid.":
    "Le format ou la taille de l’export n’est pas valide.",
  "The home directory is unavailable.":
    "Le dossier personnel est indisponible.",
  "The import dialog could not be opened.":
    "La boîte de dialogue d’import n’a pas pu s’ouvrir.",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "Les bases de données Zcode locales n’ont pas pu être lues ou utilisent un schéma d’utilisation non pris en charge.",
  "The local profile directory could not be opened.":
    "Le dossier de profil local n’a pas pu être ouvert.",
  "The local provider directory is unavailable.":
    "Le dossier local du fournisseur est indisponible.",
  "The local session directory could not be read.":
    "Le dossier de sessions local n’a pas pu être lu.",
  "The local session directory nesting exceeds the scan limit.":
    "L’imbrication du dossier de sessions local dépasse la limite d’analyse.",
  "The local session entry could not be inspected.":
    "L’entrée de session locale n’a pas pu être examinée.",
  "The local session entry could not be read.":
    "L’entrée de session locale n’a pas pu être lue.",
  "The local usage directory could not be read.":
    "Le dossier d’utilisation local n’a pas pu être lu.",
  "The local usage file could not be inspected.":
    "Le fichier d’utilisation local n’a pas pu être examiné.",
  "The local usage scan could not complete.":
    "L’analyse de l’utilisation locale n’a pas pu aboutir.",
  "The login default could not be saved.":
    "Le réglage d’ouverture de session par défaut n’a pas pu être enregistré.",
  "The login settings folder could not be created.":
    "Le dossier des réglages d’ouverture de session n’a pas pu être créé.",
  "The login settings folder is unavailable.":
    "Le dossier des réglages d’ouverture de session est indisponible.",
  "The official Codex app-server could not be started.":
    "Le Codex app-server officiel n’a pas pu être démarré.",
  "The preferences file could not be checked.":
    "Le fichier de préférences n’a pas pu être vérifié.",
  "The preferences file could not be opened.":
    "Le fichier de préférences n’a pas pu être ouvert.",
  "The preferences file could not be read.":
    "Le fichier de préférences n’a pas pu être lu.",
  "The preferences file exceeds 64 KiB.":
    "Le fichier de préférences dépasse 64 Kio.",
  "The preferences file is not UTF-8 JSON.":
    "Le fichier de préférences n’est pas du JSON en UTF-8.",
  "The previous shortcut could not be released. Try again.":
    "L’ancien raccourci n’a pas pu être libéré. Réessayez.",
  "The provider CLI returned an unsupported usage format.":
    "La CLI du fournisseur a renvoyé un format d’utilisation non pris en charge.",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "La base de données de l’application du fournisseur est trop volumineuse pour être copiée et lue. Ouvrez et fermez l’application une fois, puis réessayez.",
  "The provider app's database could not be copied for reading. Try again.":
    "La base de données de l’application du fournisseur n’a pas pu être copiée pour la lecture. Réessayez.",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "La base de données de l’application du fournisseur n’a pas pu être copiée pour la lecture : le dossier d’exécution de Tessaline est plein ou protégé en écriture.",
  "The provider app's database is damaged and cannot be read.":
    "La base de données de l’application du fournisseur est endommagée et ne peut pas être lue.",
  "The provider app's database is busy. Try again.":
    "La base de données de l’application du fournisseur est occupée. Réessayez.",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "La base de données de l’application du fournisseur ne peut pas être lue : un fichier à côté n’est pas un fichier ordinaire.",
  "The provider access token is missing.":
    "Le jeton d’accès du fournisseur est manquant.",
  "The provider could not be reached. Check your connection and try again.":
    "Le fournisseur est injoignable. Vérifiez votre connexion et réessayez.",
  "The provider credential changed during refresh. Try again.":
    "L’identifiant du fournisseur a changé pendant l’actualisation. Réessayez.",
  "The provider credential could not be saved.":
    "L’identifiant du fournisseur n’a pas pu être enregistré.",
  "The provider did not respond in time. Check your connection and try again.":
    "Le fournisseur n’a pas répondu à temps. Vérifiez votre connexion et réessayez.",
  "The provider is limiting requests.":
    "Le fournisseur limite les requêtes.",
  "The provider is limiting requests. Wait for the retry time.":
    "Le fournisseur limite les requêtes. Attendez le délai indiqué avant de réessayer.",
  "The provider is limiting usage requests.":
    "Le fournisseur limite les requêtes d’utilisation.",
  "The provider is limiting usage requests. Wait for its retry time.":
    "Le fournisseur limite les requêtes d’utilisation. Attendez son délai avant de réessayer.",
  "The provider page could not be opened":
    "La page du fournisseur n’a pas pu être ouverte",
  "The provider response could not be read.":
    "La réponse du fournisseur n’a pas pu être lue.",
  "The provider response format is not supported.":
    "Le format de réponse du fournisseur n’est pas pris en charge.",
  "The provider response is unexpectedly large.":
    "La réponse du fournisseur est anormalement volumineuse.",
  "The provider returned no supported usage limits. No values have been invented.":
    "Le fournisseur n’a renvoyé aucune limite d’utilisation prise en charge. Aucune valeur n’a été inventée.",
  "The provider returned no supported usage or balance data. No values were invented.":
    "Le fournisseur n’a renvoyé aucune donnée d’utilisation ou de solde prise en charge. Aucune valeur n’a été inventée.",
  "The provider returned no usage stream.":
    "Le fournisseur n’a renvoyé aucun flux d’utilisation.",
  "The provider usage command timed out.":
    "La commande d’utilisation du fournisseur a expiré.",
  "The provider usage reader could not start.":
    "Le lecteur d’utilisation du fournisseur n’a pas pu démarrer.",
  "The provider usage reader did not exit cleanly.":
    "Le lecteur d’utilisation du fournisseur ne s’est pas terminé correctement.",
  "The provider usage reader did not finish.":
    "Le lecteur d’utilisation du fournisseur n’a pas terminé.",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "Le lecteur d’utilisation du fournisseur a échoué. Ouvrez sa CLI et vérifiez votre connexion.",
  "The provider usage response could not be read.":
    "La réponse d’utilisation du fournisseur n’a pas pu être lue.",
  "The provider usage response has an unsupported format.":
    "La réponse d’utilisation du fournisseur a un format non pris en charge.",
  "The provider usage response is too large.":
    "La réponse d’utilisation du fournisseur est trop volumineuse.",
  "The provider usage stream could not be read.":
    "Le flux d’utilisation du fournisseur n’a pas pu être lu.",
  "The provider usage stream exceeds the read limit.":
    "Le flux d’utilisation du fournisseur dépasse la limite de lecture.",
  "The saved IDE quota could not be opened.":
    "Le quota IDE enregistré n’a pas pu être ouvert.",
  "The saved IDE quota could not be read.":
    "Le quota IDE enregistré n’a pas pu être lu.",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "Le quota IDE enregistré date de plus de 24 heures ou porte un horodatage futur. Actualisez AI Assistant dans votre IDE.",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "La période du quota IDE enregistré a expiré. Actualisez AI Assistant dans votre IDE.",
  "The saved Kiro quota has an unsupported format.":
    "Le quota Kiro enregistré a un format non pris en charge.",
  "The saved account token changed during refresh. Try again.":
    "Le jeton de compte enregistré a changé pendant l’actualisation. Réessayez.",
  "The saved account token could not be read.":
    "Le jeton de compte enregistré n’a pas pu être lu.",
  "The saved login default could not be read.":
    "Le réglage d’ouverture de session par défaut enregistré n’a pas pu être lu.",
  "The saved provider credential could not be read.":
    "L’identifiant enregistré du fournisseur n’a pas pu être lu.",
  "The saved provider credential could not be removed.":
    "L’identifiant enregistré du fournisseur n’a pas pu être supprimé.",
  "The saved token has an invalid size. Replace it in Connections.":
    "Le jeton enregistré a une taille non valide. Remplacez-le dans Connexions.",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "Le changement de raccourci n’a pas pu être annulé. Redémarrez Tessaline avant de modifier à nouveau les touches.",
  "The shortcut setting could not be changed.":
    "Le réglage du raccourci n’a pas pu être modifié.",
  "The shortcut setting is unavailable.":
    "Le réglage du raccourci est indisponible.",
  "The support export exceeds 64 KiB.":
    "L’export d’assistance dépasse 64 Kio.",
  "The system login setting could not be changed.":
    "Le réglage d’ouverture de session du système n’a pas pu être modifié.",
  "The system login setting could not be changed. Check your system permissions.":
    "Le réglage d’ouverture de session du système n’a pas pu être modifié. Vérifiez vos autorisations système.",
  "The system login setting could not be checked.":
    "Le réglage d’ouverture de session du système n’a pas pu être vérifié.",
  "The system login setting could not be read.":
    "Le réglage d’ouverture de session du système n’a pas pu être lu.",
  "The system login setting could not be verified.":
    "Le réglage d’ouverture de session du système n’a pas pu être confirmé.",
  "The usage notification could not be queued.":
    "La notification d’utilisation n’a pas pu être mise en file d’attente.",
  "The usage refresh could not complete.":
    "L’actualisation de l’utilisation n’a pas pu aboutir.",
  "There are too many local usage files to read safely.":
    "Il y a trop de fichiers d’utilisation locaux pour les lire en toute sécurité.",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "Ce jeton Codex nécessite un ID de compte ChatGPT. Saisissez l’ID du compte avec son jeton d’accès OAuth.",
  "This connection does not use a saved credential.":
    "Cette connexion n’utilise pas d’identifiant enregistré.",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "Cet identifiant ne peut pas lire les données d’utilisation du fournisseur. Vérifiez ses autorisations ou remplacez-le.",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "Ceci est le profil par défaut du fournisseur. Utilisez sa connexion ci-dessus au lieu de l’ajouter deux fois.",
  "This local provider has no usage reader.":
    "Ce fournisseur local n’a pas de lecteur d’utilisation.",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "Ce siège géré par l’organisation n’indique pas de quota personnel en pourcentage. La facturation de l’organisation n’est pas demandée.",
  "This provider has no CLI usage reader.":
    "Ce fournisseur n’a pas de lecteur d’utilisation par CLI.",
  "This provider has no verified usage mapper.":
    "Ce fournisseur n’a pas de conversion d’utilisation vérifiée.",
  "This provider's read-only integration is still under review.":
    "L’intégration en lecture seule de ce fournisseur est encore en cours d’examen.",
  "This shortcut could not be registered. Choose another combination.":
    "Ce raccourci n’a pas pu être enregistré. Choisissez une autre combinaison.",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "Cette réserve hebdomadaire peut aussi apparaître dans Cursor. Elle est affichée séparément et n’est pas ajoutée à un quota combiné.",
  "Today":
    "Aujourd’hui",
  "Too many IDE settings directories to inspect safely.":
    "Trop de dossiers de paramètres d’IDE pour les examiner en toute sécurité.",
  "Too many local session files to scan safely.":
    "Trop de fichiers de session locaux pour les analyser en toute sécurité.",
  "Too many session directories to scan safely.":
    "Trop de dossiers de session pour les analyser en toute sécurité.",
  "USD balance":
    "Solde en USD",
  "Unknown additional provider":
    "Fournisseur supplémentaire inconnu",
  "Unknown model":
    "Modèle inconnu",
  "Unknown provider page":
    "Page de fournisseur inconnue",
  "Unknown saved connection.":
    "Connexion enregistrée inconnue.",
  "Unsupported language":
    "Langue non prise en charge",
  "Usage history could not be read.":
    "L’historique d’utilisation n’a pas pu être lu.",
  "User bonus credits remaining":
    "Crédits bonus de l’utilisateur restants",
  "Uses installed BytePlus Ark CLI":
    "Utilise BytePlus Ark CLI installé",
  "Uses installed Qoder CLI":
    "Utilise Qoder CLI installé",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "Venice indique que l’accès à l’API n’est pas autorisé actuellement.",
  "Web searches":
    "Recherches web",
  "Weekly":
    "Hebdomadaire",
  "Yesterday":
    "Hier",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "Votre connexion Claude Code ne peut pas lire les limites d’utilisation. Reconnectez-vous dans Claude Code avec votre compte Claude.",
  "Your Claude Code sign-in has expired.":
    "Votre connexion Claude Code a expiré.",
  "Your Codex account token expired. Replace it in Connections.":
    "Votre jeton de compte Codex a expiré. Remplacez-le dans Connexions.",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "Votre connexion Codex a changé. Actualisez à nouveau pour lire le compte actuel.",
  "Your home directory could not be checked.":
    "Votre dossier personnel n’a pas pu être vérifié.",
  "Your home directory could not be found.":
    "Votre dossier personnel est introuvable.",
  "Your local sign-in could not be read.":
    "Votre connexion locale n’a pas pu être lue.",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "Votre connexion au fournisseur a changé. Actualisez à nouveau pour lire le compte actuel.",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "Votre connexion ne peut pas lire les limites d’utilisation. Reconnectez-vous avec l’application du fournisseur.",
  "Your sign-in has expired. Sign in again using the provider app.":
    "Votre connexion a expiré. Reconnectez-vous avec l’application du fournisseur.",
  "Zed access token":
    "Jeton d’accès Zed",
  "Zed user ID":
    "ID utilisateur Zed",
};
