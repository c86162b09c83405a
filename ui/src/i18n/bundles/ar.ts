import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

// Arabic message tree. Terms follow glossary-ar.md. Counted texts give all six
// Arabic plural forms: one and two name the thing without a digit ("يومان"),
// 3-10 take the plural, 11-99 the accusative singular, 0 and 100+ the singular.

// A count and its noun in those forms, for the texts that name tokens or days.
type CountedForms = { one: string; two: string; few: string; many: string; other: string };
const counted = (count: number, text: string, forms: CountedForms) =>
  plural(count, {
    zero: `${text} ${forms.other}`,
    one: forms.one,
    two: forms.two,
    few: `${text} ${forms.few}`,
    many: `${text} ${forms.many}`,
    other: `${text} ${forms.other}`,
  });
const tokenCount = (count: number, text: string) =>
  counted(count, text, { one: "رمز واحد", two: "رمزان", few: "رموز", many: "رمزًا", other: "رمز" });
const recordedTokenCount = (count: number, text: string) =>
  counted(count, text, {
    one: "رمز واحد مسجَّل",
    two: "رمزان مسجَّلان",
    few: "رموز مسجَّلة",
    many: "رمزًا مسجَّلًا",
    other: "رمز مسجَّل",
  });
const lastDays = (days: number) =>
  plural(days, { one: "اليوم الأخير", two: "اليومين الأخيرين", other: `الأيام الـ${formatNumber(days)} الأخيرة` });

export const ar: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d} ي ${h} س`,
      hoursMinutes: (h: string, m: string) => `${h} س ${m} د`,
      minutes: (m: string) => `${m} د`,
    },
    units: {
      days: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} يوم`,
          one: "يوم واحد",
          two: "يومان",
          few: `${formatNumber(n)} أيام`,
          many: `${formatNumber(n)} يومًا`,
          other: `${formatNumber(n)} يوم`,
        }),
      hours: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} ساعة`,
          one: "ساعة واحدة",
          two: "ساعتان",
          few: `${formatNumber(n)} ساعات`,
          many: `${formatNumber(n)} ساعة`,
          other: `${formatNumber(n)} ساعة`,
        }),
      minutes: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} دقيقة`,
          one: "دقيقة واحدة",
          two: "دقيقتان",
          few: `${formatNumber(n)} دقائق`,
          many: `${formatNumber(n)} دقيقة`,
          other: `${formatNumber(n)} دقيقة`,
        }),
      seconds: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} ثانية`,
          one: "ثانية واحدة",
          two: "ثانيتان",
          few: `${formatNumber(n)} ثوانٍ`,
          many: `${formatNumber(n)} ثانية`,
          other: `${formatNumber(n)} ثانية`,
        }),
      tokens: (count: number, text: string) => tokenCount(count, text),
    },
    reset: {
      unavailable: "موعد التجديد غير متاح",
      due: "حان موعد التجديد",
      dueRefresh: "حان موعد التجديد · حدِّث للاطلاع على الجديد",
      at: (time: string) => `يتجدد ${time}`,
      in: (duration: string) => `يتجدد خلال ${duration}`,
      startsOnFirstUse: "يبدأ عند أول استخدام",
    },
    percentLeft: (n: string) => `${n}% متبقية`,
    percentUsed: (n: string) => `${n}% مستخدمة`,
    cachedSuffix: " (مخزنة مؤقتًا)",
    subscriptionPlan: "اشتراك",
    unavailable: "غير متاح",
    unofficial: "غير رسمي",
    cursorUnofficial:
      "يستخدم واجهة غير موثقة من Cursor لا تعتمدها Cursor، وقد تتغير أو تتوقف عن العمل دون إشعار.",
    notAffiliated: "لا ترتبط Tessaline بشركات Anthropic أو OpenAI أو Anysphere (Cursor) ولا تحظى باعتمادها.",
    claudeLive:
      "يطلب الاستخدام المباشر من Anthropic حدود جلستك الحالية وحدودك الأسبوعية عبر تسجيل دخولك إلى Claude Code.",
    claudeLocal: "يعرض Claude سجل الاستخدام المسجَّل على هذا الحاسوب.",
    done: "تم",
    cancel: "إلغاء",
    closeDialog: "إغلاق مربع الحوار",
    errors: {
      readFailed: "تعذّرت قراءة الاستخدام. جرّب التحديث.",
      unreadableUsage: "تعذّرت قراءة حدود الاستخدام.",
      historyReadFailed: "تعذّرت قراءة السجل المحلي المسجَّل.",
      unsupportedSnapshot: "أرجع المزود بيانات استخدام بتنسيق غير مدعوم.",
      malformedReply: "أرسل تطبيق سطح المكتب ردًّا تعذّرت قراءته.",
      desktopUnavailable: "الاتصال بتطبيق Tessaline لسطح المكتب غير متاح.",
      lookupTimeout: "استغرقت قراءة الاستخدام وقتًا طويلًا. جرّب التحديث مرة أخرى.",
    },
    language: {
      heading: "اللغة",
      description: "تتبع Tessaline لغة نظامك ما لم تختر لغة أخرى هنا.",
      system: "لغة النظام",
      systemWith: (name: string) => `لغة النظام (${name})`,
    },
  },
  panel: {
    checkingLocal: "جارٍ فحص الاتصالات المحلية…",
    navigation: "التنقل في اللوحة",
    content: "محتوى اللوحة",
    pages: {
      overview: "نظرة عامة",
      costs: "التكاليف",
      connections: "الاتصالات",
      help: "مساعدة",
      settings: "الإعدادات",
    },
    titles: {
      overview: "نظرة عامة",
      costs: "التكلفة",
      connections: "الاتصالات",
      settings: "الإعدادات",
      help: "حول Tessaline",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `تفاصيل ${name}`,
    demoBadge: "عرض تجريبي",
    refreshUsage: "تحديث الاستخدام",
    readingProvider: (name: string) => `جارٍ قراءة ${name}…`,
    defaultProfile: "الملف الشخصي الافتراضي",
    badges: {
      localHistory: "سجل محلي",
      cachedQuotas: "حصص مخزنة",
      reading: "جارٍ القراءة…",
      rateLimited: "تجاوز حد الطلبات",
      signIn: "سجّل الدخول",
      unavailable: "غير متاح",
    },
    overview: {
      empty: "ابقَ على اطلاع بحصصك.",
      chooseProviders: "اختر المزودين",
      sampleSpend: "إنفاق تجريبي اليوم",
      lowAllowances: "حصص منخفضة",
      otherAccounts: (n: string) => `حسابات أخرى (${n})`,
    },
    providerPage: {
      notConnected: "هذا المزود غير متصل.",
      connectionOptions: "خيارات الاتصال",
      localAccount: "حساب محلي",
    },
    footer: {
      options: (version: string) => `خيارات Tessaline ${version}`,
      optionsTitle: "خيارات Tessaline",
      nextUpdate: (n: string) => `التحديث التالي خلال ${n} د`,
      nextUpdateLabel: (n: string) => `التحديث التالي خلال ${n} د، حدِّث الآن`,
      updateTitle: (status: string) => `${status}. انقر للتحديث الآن.`,
    },
    status: {
      sampleData: "بيانات تجريبية فقط",
      scanned: (time: string) => `فُحص ${time}`,
      recordedHistory: "سجل محلي مسجَّل",
      cachedFrom: (time: string) => `مخزن مؤقتًا منذ ${time}`,
      fetched: (time: string) => `جُلب ${time}`,
      updated: (time: string) => `حُدِّث ${time}`,
      rateLimited: "تجاوز حد طلبات الاستخدام",
      readingUsage: "جارٍ قراءة الاستخدام…",
      usageUnavailable: "الاستخدام غير متاح",
      connectToRefresh: "اتصل للتحديث",
      withRetry: (status: string, wait: string) => `${status}. إعادة محاولة قراءة الاستخدام خلال ${wait}`,
    },
    menu: {
      label: "خيارات",
      refreshNow: "حدِّث الآن",
      connections: "الاتصالات",
      settings: "الإعدادات",
      github: "GitHub",
      quit: "إنهاء Tessaline",
    },
    messages: {
      settingsNotSaved: "تعذّر حفظ إعداداتك على هذا الجهاز.",
      menuBarFailed: "تعذّر تحديث الاستخدام في شريط النظام.",
      repositoryFailed: "تعذّر فتح المستودع.",
      quitFailed: "تعذّر إنهاء Tessaline.",
      preferencesReset: "أُعيد تعيين التفضيلات. احتُفظ بالاتصالات والتنبيهات والموافقة.",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label} ${percent}% متبقية`,
      readingUsage: "جارٍ قراءة الاستخدام…",
      unavailable: "الاستخدام غير متاح",
      recordedHistory: "سجل محلي مسجَّل",
      chooseProviders: "اختر مزوديك في الإعدادات",
      demoPrefix: "عرض تجريبي · ",
    },
    costs: {
      rangeGroup: "نطاق تاريخ التكلفة",
      ranges: { Today: "اليوم", Yesterday: "أمس", "30 Days": "30 يومًا" },
      totalLabel: (range: string, money: string) => `${range}، القيمة التقديرية عبر API: ${money}`,
      demoTotalLabel: (range: string, money: string) => `${range}، التكاليف المحاكاة: ${money}`,
      caption: "القيمة التقديرية عبر API",
      demoCaption: "إنفاق تجريبي",
      currency: "دولار أمريكي",
      pricedOnly: "يشمل الإجمالي المزودين ذوي الأسعار المعروفة فقط.",
      noPricedUsage: "لا يوجد استخدام مسعَّر في هذه الفترة.",
      illustrative: "بيانات تجريبية توضيحية",
      fromTokens: "من استخدام الرموز المسجَّل",
      demoEmpty: "فعّل مزودًا لمعاينة التكاليف.",
      empty: "لا توجد قيمة تقديرية عبر API بعد",
      emptyDetail: "تحتاج تقديرات API إلى استخدام رموز مسجَّل بأسعار نماذج معروفة.",
      byProvider: "حسب المزود",
      footnote: "الرموز المسجَّلة بأسعار API القياسية. ليست فاتورة ولا رسوم اشتراك.",
      demoFootnote: "إنفاق محاكى بالدولار الأمريكي. هذه ليست فواتيرك.",
      additionalNote:
        "تظهر الأرصدة والنفقات التي يبلّغ عنها المزودون الإضافيون في تفاصيل كل مزود، ولا تدخل في هذا التقدير المحلي لقيمة الرموز.",
      priced: "مسعَّر",
      notPriced: "غير مسعَّر",
      reading: "جارٍ القراءة…",
      unavailable: "غير متاح",
      readingNote: "جارٍ قراءة الاستخدام المسجَّل…",
      readFailed: "تعذّرت قراءة السجل المحلي المسجَّل. جرّب التحديث.",
      noHistory: "لا يوجد سجل رموز مسجَّل لهذه الفترة.",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "حصص الذكاء الاصطناعي في لمحة",
      lead:
        "تعرض Tessaline ما تبقى من حصص أدوات البرمجة بالذكاء الاصطناعي: فترات الجلسة والأسبوع والشهر، ومواعيد التجديد والوتيرة، مقروءة من تسجيلات دخولك وملفاتك المحلية.",
      connectHeading: "اربط حساباتك",
      connectBody:
        "اختر المزودين الذين تقرأهم Tessaline وطريقة القراءة: تسجيلات الدخول والسجل المحلي، أو رمز حساب تقدّمه أنت.",
      manageConnections: "إدارة الاتصالات",
      legalHeading: "الشؤون القانونية",
      version: (version: string, build: string, summary: string) => `الإصدار ${version} (${build}) · ${summary}`,
      licenseSummary: "مجاني للاستخدام الشخصي",
      viewLicense: "عرض الترخيص",
      resetPreferences: "إعادة تعيين التفضيلات",
    },
    dialogs: {
      licenseTitle: "الترخيص والإشعارات",
      licenseIntro: "الترخيص ومعلومات الخصوصية وإشعارات المكونات التي تتضمنها Tessaline.",
      resetTitle: "هل تريد إعادة تعيين التفضيلات؟",
      resetIntro:
        "تعود تفضيلات العرض إلى قيمها الافتراضية: السمة ونمط الاستخدام وفترة التحديث ومؤقتات التجديد وتنسيق الوقت وفترة السجل والوتيرة والتخطيط وترتيب المزودين وخيارات شريط النظام. يُحتفظ بالاتصالات والملفات الشخصية المحلية والتنبيهات والإشعارات واختصار لوحة المفاتيح واللغة وموافقتك.",
      resetConfirm: "إعادة تعيين التفضيلات",
    },
  },
  provider: {
    discoveryFailed: "تعذّر التحقق من الاتصالات المحلية. حدِّث للمحاولة مرة أخرى.",
    plans: {
      localHistory: "سجل محلي",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${name} ${label} ${remaining ? "المتبقي" : "المستخدم"}${cached ? " (مخزن مؤقتًا)" : ""}`,
      critical: "لم يتبقَّ من الحصة إلا القليل جدًا",
      low: "الحصة منخفضة",
      available: "الحصة متاحة",
      paceText: (y: string) => `${y}% مستخدمة عند التجديد`,
      pace: (text: string) => `بالوتيرة الحالية: ${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join(". "),
      paceTitle: (e: string) => `انقضى ${e}% من هذه الفترة. يُفترض استمرار متوسط معدل الاستخدام حتى الآن.`,
    },
    heading: {
      expand: (label: string) => `توسيع بطاقة ${label} في النظرة العامة`,
      collapse: (label: string) => `طي بطاقة ${label} في النظرة العامة`,
      expandTitle: "عرض البطاقة كاملة",
      collapseTitle: "إبقاء المقاييس في صفوف مضغوطة",
    },
    links: {
      status: "الحالة",
      usage: "لوحة الاستخدام",
      openFailed: "تعذّر فتح صفحة المزود.",
    },
    health: {
      summary: "السلامة",
      label: "سلامة الاتصال",
      lastAttempt: "آخر محاولة",
      lastSuccess: "آخر قراءة ناجحة",
      nextCheck: "الفحص التالي",
      refresh: "تحديث هذا الاتصال",
    },
    subscriptionStatus: {
      label: "حالة اشتراك Claude",
      heading: "حالة الاشتراك غير متاحة",
      body: "لا يمكن للسجل المحلي أن يبيّن إن كانت خطتك نشطة أو متوقفة مؤقتًا. تحقق من حسابك في Claude عبر لوحة الاستخدام.",
    },
    local: {
      detailNote:
        "تقرأ Tessaline أعداد الرموز من السجلات المحلية لـ Claude Code. ولا تقرأ تسجيل الدخول إلى Claude ولا تتصل بـ Anthropic.",
      reading: "جارٍ قراءة سجل Claude Code المسجَّل…",
      none: "لم يُعثر بعد على نشاط مسجَّل لـ Claude Code في هذا الملف الشخصي المحلي.",
      today: (count: number, text: string) => `السجل المحلي فقط · ${tokenCount(count, text)} اليوم`,
      todayNotRecorded: "السجل المحلي فقط · اليوم غير مسجَّل",
    },
    quota: {
      readingLimits: "جارٍ قراءة الحدود…",
      unavailableWithHistory: "الحصص المباشرة غير متاحة. افتح هذا المزود لرؤية نشاط الجهاز المسجَّل.",
      unavailable: "الحصص المباشرة غير متاحة.",
      readingLive: "جارٍ قراءة الحصص المباشرة",
      liveUnavailable: "الحصص المباشرة غير متاحة",
      rateLimited: "تجاوز حد الطلبات",
      reading: "جارٍ القراءة…",
      unavailableCaption: "غير متاح",
      resetUnavailable: "التجديد غير متاح",
      paused: (wait: string) => `قراءة الاستخدام متوقفة مؤقتًا. إعادة المحاولة خلال ${wait}.`,
      requestsLimited: "تجاوزت طلبات الاستخدام الحد المسموح.",
      renew: (name: string) => `جدّد تسجيل دخولك إلى ${name} لرؤية الحدود.`,
      codexCliMissing: "Codex CLI الرسمية غير مثبّتة. ثبّتها (\u2066npm install -g @openai/codex\u2069) ثم حدّث.",
      tooLong: "استغرقت قراءة الاستخدام وقتًا طويلًا. جرّب التحديث مرة أخرى.",
      tryRefreshing: "الحدود المباشرة غير متاحة. جرّب التحديث.",
      connect: "اتصال",
      waiting: "انتظار",
      retry: "إعادة المحاولة",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "تجاوزت عمليات فحص الاستخدام الحد المسموح. " : ""}حصص مخزنة منذ ${time}. ${
          wait !== undefined ? `إعادة المحاولة تلقائيًا خلال ${wait}.` : rateLimited ? "إعادة المحاولة تلقائيًا." : "التحديث غير متاح."
        }`,
    },
    moreLimits: (n: string) => `حدود أخرى (${n})`,
    lastChecked: (time: string) => `آخر فحص ${time}`,
    extraUsage: {
      label: "استخدام Claude الإضافي",
      heading: "الاستخدام الإضافي",
      spent: "المُنفق",
      monthlyLimit: "الحد الشهري",
      notReported: "غير مُبلَّغ عنه",
      note: "الاستخدام الإضافي للحساب كما يبلّغ عنه المزود. منفصل عن التكاليف المحسوبة بقيمة الرموز.",
      noCurrency: " معلومات العملة أو الوحدة غير متاحة؛ لم يُستنتج أي مبلغ.",
    },
    codex: {
      unlimited: "غير محدود",
      credits: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n, { maximumFractionDigits: 2 })} رصيد`,
          one: "رصيد واحد",
          two: "رصيدان",
          few: `${formatNumber(n, { maximumFractionDigits: 2 })} أرصدة`,
          many: `${formatNumber(n, { maximumFractionDigits: 2 })} رصيدًا`,
          other: `${formatNumber(n, { maximumFractionDigits: 2 })} رصيد`,
        }),
      noCredits: "لا يوجد رصيد متاح",
      balanceUnknown: "متاح · الرصيد غير معروف",
      includedUsage: "الاستخدام المضمَّن",
      available: "متاح",
      notAvailable: "غير متاح",
      rateLimitResets: "تجديدات حد الطلبات",
      resetsAvailable: (n: number) => `المتاح: ${formatNumber(n)}`,
      creditsRow: "الرصيد",
      cachedLabel: "تفاصيل اشتراك Codex المخزنة",
      label: "تفاصيل اشتراك Codex",
      cachedSummary: "تفاصيل الاشتراك المخزنة",
      summary: "تفاصيل الاشتراك",
      unavailableSuffix: " · غير متاح",
      plan: "الخطة",
      connection: "الاتصال",
      accountToken: "رمز الحساب",
      localSignIn: "تسجيل دخول Codex المحلي",
      cachedAt: "خُزّن في",
      updated: "حُدِّث",
      note: "يأتي الاستخدام المضمَّن والرصيد والتجديدات من Codex. لا تتوفر رسوم الفوترة ولا مواعيد التجديد. يغطي سجل الرموز أدناه هذا الجهاز. تُستثنى الجلسات المعلَّمة صراحةً بمزود نماذج آخر. السجلات الأقدم التي لا تحمل بيانات المزود هي استخدام للجهاز، وليست فوترة اشتراك متحققًا منها.",
    },
    activity: {
      tokenOnly: "متصل برمز حساب. تأتي حدود الاشتراك من المزود؛ لا يُقرأ السجل المحلي ولا ملفات تسجيل الدخول.",
      cursor: "لا يُسجَّل سجل رموز Cursor محليًا. الحصة الشهرية فقط متاحة.",
      today: "اليوم",
      yesterday: "أمس",
      lastDays: (n: number) =>
        plural(n, {
          zero: `آخر ${formatNumber(n)} يوم`,
          one: "آخر يوم",
          two: "آخر يومين",
          few: `آخر ${formatNumber(n)} أيام`,
          many: `آخر ${formatNumber(n)} يومًا`,
          other: `آخر ${formatNumber(n)} يوم`,
        }),
      reading: "جارٍ قراءة الاستخدام المحلي المسجَّل…",
      readFailed: "تعذّرت قراءة السجل المحلي المسجَّل. جرّب التحديث.",
      none: "لم يُعثر على نشاط مسجَّل في هذا الملف الشخصي المحلي.",
    },
    sample: {
      spending: (name: string) => `إنفاق ${name} التجريبي`,
      lastThirty: "آخر 30 يومًا",
      trend: "اتجاه الاستخدام",
      chart: (name: string) => `إنفاق ${name} المحاكى على مدى 14 يومًا`,
      note: "توضيحي · بيانات تجريبية",
    },
    history: {
      label: "نشاط الجهاز المسجَّل",
      since: (day: string) => `منذ ${day}`,
      lastDays: (n: number) =>
        plural(n, {
          zero: `آخر ${formatNumber(n)} يوم`,
          one: "آخر يوم",
          two: "آخر يومين",
          few: `آخر ${formatNumber(n)} أيام`,
          many: `آخر ${formatNumber(n)} يومًا`,
          other: `آخر ${formatNumber(n)} يوم`,
        }),
      notRecorded: "غير مسجَّل",
      noRecords: "لا سجلات",
      tokens: (count: number, text: string) => tokenCount(count, text),
      withCost: (money: string, value: string) => `~${money} · ${value}`,
      recordedTokens: (count: number, text: string) => recordedTokenCount(count, text),
      recordedWithCost: (count: number, text: string, money: string) =>
        `${recordedTokenCount(count, text)}؛ القيمة التقديرية عبر API: ${money}`,
      excludes: (n: number) => `لا يشمل الرموز من نماذج بلا سعر معروف (${tokenCount(n, formatNumber(n))}).`,
      unpricedModels: "نماذج غير مسعَّرة",
      unknownModel: "نموذج غير معروف",
      trend: "اتجاه الاستخدام",
      bar: (label: string, n: number) => `${label}: ${tokenCount(n, formatNumber(n))}`,
      barPartial: (recorded: number, size: number) =>
        ` (أيام مسجَّلة: ${formatNumber(recorded)} من ${formatNumber(size)})`,
      barUnrecorded: (label: string) => `${label}: غير مسجَّل`,
      range: (first: string, last: string) => `${first} – ${last}`,
      chartEmpty: (days: number) => `لم يُسجَّل استخدام للرموز في ${lastDays(days)}`,
      chartSince: (day: string, tokens: number, n: number) =>
        `استخدام الرموز المسجَّل منذ ${day}: ${tokenCount(tokens, formatNumber(tokens))}؛ ${plural(n, {
          zero: `${formatNumber(n)} يوم سابق غير مسجَّل`,
          one: "يوم سابق واحد غير مسجَّل",
          two: "يومان سابقان غير مسجَّلين",
          few: `${formatNumber(n)} أيام سابقة غير مسجَّلة`,
          many: `${formatNumber(n)} يومًا سابقًا غير مسجَّل`,
          other: `${formatNumber(n)} يوم سابق غير مسجَّل`,
        })}`,
      chartOver: (days: number, tokens: number) =>
        `استخدام الرموز المسجَّل في ${lastDays(days)}: ${tokenCount(tokens, formatNumber(tokens))}`,
      models: "استخدام النماذج",
      noModels: "لم يُسجَّل نشاط للنماذج.",
      moreModels: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} نموذج إضافي`,
          one: "نموذج إضافي واحد",
          two: "نموذجان إضافيان",
          few: `${formatNumber(n)} نماذج إضافية`,
          many: `${formatNumber(n)} نموذجًا إضافيًا`,
          other: `${formatNumber(n)} نموذج إضافي`,
        }),
      share: (x: string) => `${x}%`,
      priced: "قيمة API التقديرية · هذا الجهاز",
      unpricedSummary: "مسجَّل على هذا الجهاز",
      partial: "جزئي",
      note: {
        scope: "سجلات الجلسات المحلية لكل تسجيلات الدخول في هذا الملف الشخصي. لا يشمل الأجهزة الأخرى ولا النشاط غير المسجَّل.",
        partial: "تعذّر تضمين بعض السجلات.",
        unrecorded: (u: number) =>
          plural(u, {
            zero: `${formatNumber(u)} يوم في هذه الفترة بلا سجلات محلية، ويظهر غير مسجَّل لا صفرًا.`,
            one: "يوم واحد في هذه الفترة بلا سجلات محلية، ويظهر غير مسجَّل لا صفرًا.",
            two: "يومان في هذه الفترة بلا سجلات محلية، ويظهران غير مسجَّلين لا صفرًا.",
            few: `${formatNumber(u)} أيام في هذه الفترة بلا سجلات محلية، وتظهر غير مسجَّلة لا صفرًا.`,
            many: `${formatNumber(u)} يومًا في هذه الفترة بلا سجلات محلية، وتظهر غير مسجَّلة لا صفرًا.`,
            other: `${formatNumber(u)} يوم في هذه الفترة بلا سجلات محلية، وتظهر غير مسجَّلة لا صفرًا.`,
          }),
        claudeRetention:
          "يحتفظ Claude Code بالنصوص المحلية للجلسات 30 يومًا افتراضيًا (cleanupPeriodDays)، لذا لا تكون الأيام الأقدم مسجَّلة عادةً.",
        estimate: "تقدّر المبالغ بالدولار قيمة الرموز بأسعار API العالمية القياسية؛ وهي ليست رسوم اشتراك ولا فواتير.",
        rateTable: (day: string) => `حُدِّث جدول الأسعار في ${day}.`,
        codexRates:
          "تشمل الحسابات خصومات المدخلات المخزنة مؤقتًا ومستويات السياق الطويل المدعومة لكل طلب؛ ولا تشمل مضاعفات مستويات السرعة ولا رسوم الكتابة في الذاكرة المؤقتة.",
        fastMode: "يُحتسب الوضع السريع بسعره المنشور 2× على Fable 5.2 وMythos 5.2 وOpus 5.5 وOpus 5 وOpus 4.8.",
        excluded: "لا تشمل الحسابات رسوم الأدوات ولا العلاوات الإقليمية ولا الأسعار السابقة ولا الخصومات.",
        claudeCacheWrites: "تستخدم عمليات الكتابة في الذاكرة المؤقتة مدتها المسجَّلة، أو خمس دقائق إن لم تُحدَّد.",
        unpricedLeftOut: "تُستبعد من المبالغ بالدولار رموز النماذج التي ليس لها سعر معروف.",
        scanned: (time: string) => `فُحص ${time}.`,
      },
    },
    exports: {
      heading: "السجل والتصدير",
      window: "فترة السجل المسجَّل",
      days: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} يوم`,
          one: "يوم واحد",
          two: "يومان",
          few: `${formatNumber(n)} أيام`,
          many: `${formatNumber(n)} يومًا`,
          other: `${formatNumber(n)} يوم`,
        }),
      csv: "تصدير CSV",
      json: "تصدير JSON",
      csvNeedsHistory: "يحتاج تصدير CSV إلى سجل رموز مسجَّل من Claude Code أو Codex.",
      cursorJsonOnly:
        " لا يُسجَّل سجل رموز Cursor محليًا، لذا يظهر Cursor في تصدير JSON فقط مع حصته الشهرية.",
      about:
        "يحتوي CSV على صف لكل يوم مسجَّل ولكل اتصال، لجداول البيانات. ويضيف JSON التغطية وعلامة التسجيل لكل يوم وقراءات الحصص لكل بطاقة. تُصدَّر الأيام التي بلا سجلات محلية على أنها غير مسجَّلة، وليس صفرًا أبدًا، والمبالغ بالدولار تقديرات لقيمة API وليست فواتير.",
      cancelled: "أُلغي التصدير.",
      created: "أُنشئ الملف المُصدَّر. احفظه في مكان خاص إن كان يحتوي على معلومات شخصية.",
      failed: "تعذّر حفظ الملف المُصدَّر. يُرجى المحاولة مرة أخرى.",
    },
    warnings: {
      named: (name: string, text: string) => `${name}: ${text}`,
      unlock: "فتح قفل الاتصال المحفوظ",
      usageFailed: "فشلت قراءة الاستخدام",
      historyFailed: "فشلت قراءة السجل",
      exhausted: (label: string) => `نفدت حصة ${label}`,
      cached: "استخدام مخزن مؤقتًا",
      future: "طابع وقت الاستخدام في المستقبل",
      outOfDate: "بيانات الاستخدام قديمة",
      resetDue: (label: string) => `حان موعد تجديد ${label}`,
      providerWarning: "أبلغ المزود عن تحذير",
    },
  },
  connections: {
    accountTokenLabel: "رمز الحساب",
    resumeConnection: "استئناف الاتصال",
    verifyingConnection: (name: string) => `${name} · جارٍ التحقق من الاتصال المحفوظ`,
    disconnectNamed: (name: string) => `قطع اتصال ${name}`,
    connectNamed: (name: string) => `الاتصال بـ ${name}`,
    connect: "اتصال",
    disconnect: "قطع الاتصال",
    switchToProfile: "استخدام الملف الشخصي وإزالة الرمز",
    useLocalProfile: "استخدام الملف الشخصي المحلي",
    exploreSample: "استكشاف البيانات التجريبية",
    finishRemoving: "إكمال إزالة المفتاح المحفوظ",
    replaceToken: "استبدال الرمز",
    replaceTokenNamed: (name: string) => `استبدال رمز ${name}`,
    orderSaveFailed: "تعذّر حفظ ترتيب المزودين.",
    moved: (name: string, i: string, n: string) => `نُقل ${name} إلى الموضع ${i} من ${n}.`,
    reorder: (name: string) => `إعادة ترتيب ${name}`,
    reorderTitle: "اسحب لإعادة الترتيب، أو انقل التركيز إليه واستخدم مفتاحي السهم لأعلى ولأسفل",
    core: {
      rows: "المزودون المدمجون",
      state: {
        sampleEnabled: "البيانات التجريبية مفعّلة",
        notConnected: "غير متصل",
        localAccountsConnected: (n: number) =>
          plural(n, {
            zero: `${formatNumber(n)} حساب محلي متصل`,
            one: "حساب محلي واحد متصل",
            two: "حسابان محليان متصلان",
            few: `${formatNumber(n)} حسابات محلية متصلة`,
            many: `${formatNumber(n)} حسابًا محليًا متصلًا`,
            other: `${formatNumber(n)} حساب محلي متصل`,
          }),
        localHistory: "متصل · سجل محلي",
        readingLocalHistory: "جارٍ قراءة السجل المحلي…",
        localProfile: "الملف الشخصي المحلي محدد",
        rateLimitedCached: "تجاوز حد الطلبات (مخزن مؤقتًا)",
        cachedQuotas: "حصص مخزنة",
        connectedWithToken: "متصل برمز الحساب",
        connected: "متصل",
        readingLimits: "جارٍ قراءة حدود الاشتراك…",
        tokenNeedsAttention: "رمز الحساب يحتاج إلى انتباه",
        tokenSelected: "رمز الحساب محدد",
        localProfileRateLimited: "الملف الشخصي المحلي محدد · تجاوز حد الطلبات",
      },
      connectIntro: {
        claude: "استخدم الملف الشخصي لـ Claude Code على هذا الجهاز.",
        codex: "استخدم Codex CLI المثبّت على هذا الجهاز.",
        cursor: "استخدم تسجيل دخولك الحالي في تطبيق Cursor لسطح المكتب على هذا الجهاز.",
      },
      connectDetail: {
        claude: "حدود الجلسة والحدود الأسبوعية المباشرة معطّلة حتى تفعّل استخدام Claude المباشر.",
        codex: "تقرأ Tessaline تسجيل دخولك إلى Codex من مجلد ملفه الشخصي وتطلب من OpenAI حدود خطتك.",
        cursor: "تقرأ Tessaline تسجيل دخولك إلى Cursor من البيانات المحلية لتطبيق سطح المكتب وتطلب من Cursor استخدام خطتك.",
      },
      previewTitle: "اتصل من تطبيق سطح المكتب.",
      previewNote: "لا يمكن لمعاينة المتصفح هذه قراءة تسجيلات الدخول المحلية. استكشف البيانات التجريبية لترى شكل Tessaline.",
      removeTokenFailed: "تعذّرت إزالة الرمز المحفوظ. جرّب قطع الاتصال مرة أخرى.",
      noLocalProfile: "لم يُعثر على ملف شخصي محلي. لا يزال رمز حسابك محددًا.",
      advancedToken: "متقدم: استخدام رمز حساب بدلًا من ذلك",
      about: "حول الاتصالات",
      aboutBody:
        "تقرأ Tessaline كل مزود بتسجيل الدخول الذي تستخدمه بالفعل على هذا الحاسوب. تبقى رموز الحسابات ومفاتيح المزودين في حلقة المفاتيح؛ ولا يُرسل شيء إلى أي جهة سوى المزود نفسه.",
      aboutPreview: "في تطبيق سطح المكتب تقرأ Tessaline كل مزود بتسجيل الدخول الذي تستخدمه بالفعل على هذا الحاسوب.",
      descriptions: {
        claude: "سجل محلي مسجَّل",
        claudeLive: "حدود الجلسة والأسبوع · سجل محلي مسجَّل",
        codex: "حدود الجلسة والأسبوع · سجل محلي مسجَّل",
        cursor: "الاستخدام المضمَّن والإنفاق عند الطلب",
      },
      demoNote: "تُعرض بيانات تجريبية. اربط مزودًا لقراءة استخدامك الفعلي.",
      signInsNote: "تستخدم الاتصالات تسجيلات الدخول في تطبيقات المزودين على هذا الحاسوب.",
      claudeLiveNote: "استخدام Claude المباشر مفعّل: تطلب Tessaline من Anthropic حدود جلستك وحدودك الأسبوعية.",
      claudeLocalNote: "يعرض Claude السجل المسجَّل على هذا الحاسوب حتى تفعّل الاستخدام المباشر.",
    },
    claudeAccess: {
      enable: "تفعيل استخدام Claude المباشر",
      historyOnly: "استخدام السجل فقط",
      confirm: "تفعيل الاستخدام المباشر",
      intro: "يمكن لـ Tessaline أن تطلب من Anthropic حدود جلستك الحالية وحدودك الأسبوعية عبر تسجيل دخولك إلى Claude Code.",
      note: "يمكنك العودة إلى السجل المحلي في أي وقت.",
    },
    token: {
      accessToken: "رمز الوصول إلى الحساب",
      accountId: "معرّف حساب ChatGPT (اختياري)",
      accountIdPlaceholder: "يُستخرج من رمز الوصول عند توفره",
      intro: (name: string) => `استخدم رمز حساب عندما لا يكون ${name} مسجَّل الدخول على هذا الحاسوب.`,
      codexNote: "الصق رمز الوصول الخاص بتسجيل دخولك إلى ChatGPT.",
      cursorNote:
        "الصق رمز الجلسة الخاص بتسجيل دخولك إلى Cursor: قيمة ملف تعريف الارتباط \u2066WorkosCursorSessionToken\u2069 الذي يحفظه متصفحك لموقع \u2066cursor.com\u2069 بعد تسجيل دخولك فيه.",
      unsupported: "رموز الحسابات ليست واجهة رسمية وقد تتوقف عن العمل.",
      storage: "يُحفظ الرمز في حلقة المفاتيح، ولا يُحفظ أبدًا في الإعدادات.",
      submit: "الاتصال بالرمز",
      checking: "جارٍ التحقق من الرمز…",
      failed: "تعذّر الاتصال بالرمز. حاول مرة أخرى.",
    },
    profiles: {
      heading: "حسابات محلية متعددة",
      added: (n: number) => `المضافة: ${formatNumber(n)}`,
      intro: "أضف مجلد ملف شخصي محليًا آخر لمتابعة حساب ثانٍ لدى المزود نفسه.",
      folders: "يجب أن يكون كل مجلد مجلد ملف شخصي داخل مجلدك الرئيسي، وليس المجلد الافتراضي للمزود.",
      provider: "المزود",
      label: "تسمية الحساب",
      labelPlaceholder: "حساب شخصي",
      directory: "مجلد الملف الشخصي المحلي",
      directoryPlaceholder: "المسار المطلق لملفك الشخصي المحلي",
      add: "إضافة حساب محلي",
      checking: "جارٍ التحقق من الملف الشخصي…",
      previewRefused: "أضف الحسابات المحلية من تطبيق سطح المكتب. لا يمكن لمعاينة المتصفح قراءة الملفات الشخصية المحلية.",
      failed: "تعذّر ربط هذا الملف الشخصي المحلي.",
      duplicate: "هذا الملف الشخصي المحلي متصل بالفعل.",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: " (متوقف مؤقتًا)",
      pausedForToken: " (متوقف مؤقتًا لصالح الاتصال بالرمز)",
      activate: "تفعيل الملف الشخصي",
      remove: "إزالة",
      removeNamed: (label: string) => `إزالة ${label}`,
    },
    keychain: {
      unlock: "فتح قفل الاتصال المحفوظ",
      unlockShort: "فتح القفل",
      unlockNamed: (name: string) => `فتح قفل اتصال ${name} المحفوظ`,
      title: (name: string) => `فتح قفل اتصال ${name}`,
      intro: "تُبقي حلقة المفاتيح هذا الاتصال المحفوظ مقفلًا.",
      continueNote: "تابع، ثم اسمح بالوصول عندما يطلب منك سطح المكتب فتح قفل حلقة المفاتيح.",
      allowNote: "تقرأ Tessaline هذا الاتصال المحفوظ وحده فقط.",
      continue: "فتح قفل حلقة المفاتيح",
      waiting: "في انتظار حلقة المفاتيح…",
      refused: "لم يُمنح الوصول إلى حلقة المفاتيح. لم يتغير اتصالك المحفوظ.",
      needsPermission: "تحتاج حلقة المفاتيح إلى إذن لقراءة هذا الاتصال المحفوظ.",
    },
    additional: {
      heading: "مزودون آخرون",
      intro: "اربط مزودي ذكاء اصطناعي آخرين تستخدمهم. يقرأ كل منهم استخدامه فقط.",
      search: "البحث عن مزودين",
      filter: "تصفية المزودين",
      filters: {
        all: "الكل",
        connected: "متصل",
        attention: "يحتاج إلى انتباه",
        api: "API",
        local: "ملفات محلية",
        cli: "CLI",
      },
      noMatch: "لا يوجد مزودون مطابقون.",
      reading: "جارٍ قراءة الاستخدام…",
      attention: "يحتاج إلى انتباه",
      replaceKey: (name: string) => `استبدال مفتاح ${name}`,
      replaceKeyTitle: "استبدال المفتاح",
      disconnecting: "جارٍ قطع الاتصال…",
      removeFailed: "تعذّرت إزالة بيانات اعتماد المزود. جرّب قطع الاتصال مرة أخرى.",
      other: "مزودون آخرون مطلوبون",
      otherIntro: "لا تستطيع Tessaline قراءة هؤلاء المزودين بعد.",
      trackingUnavailable: "التتبع غير متاح",
      openDashboard: (name: string) => `فتح لوحة ${name}`,
      openDashboardTitle: "فتح اللوحة · التتبع غير متاح",
      dashboardFailed: "تعذّر فتح لوحة المزود.",
      localAccess: "تقرأ Tessaline ملفات هذا المزود على هذا الحاسوب. لا يُرسل شيء عبر الشبكة.",
      cliAccess: (name: string) => `تشغّل Tessaline أداة سطر الأوامر ${name} المثبّتة لقراءة استخدامك.`,
      apiAccess: (hosts: string) => `تُرسل طلبات القراءة فقط إلى ${hosts}.`,
      label: "تسمية الحساب",
      acknowledge: "السماح باتصال القراءة فقط لاستخدام هذا المزود.",
      localStorage: "لا يُحفظ أي مفتاح.",
      cliStorage: "لا يُحفظ أي مفتاح؛ تحتفظ الأداة بتسجيل دخولها الخاص.",
      apiStorage: "يُحفظ المفتاح في حلقة المفاتيح، ولا يُحفظ أبدًا في الإعدادات.",
      checking: "جارٍ التحقق من المزود…",
      failed: "تعذّر الاتصال بهذا المزود.",
      amounts: (name: string) => `المبالغ التي أبلغ عنها ${name}`,
      readingNamed: (name: string) => `جارٍ قراءة استخدام ${name}…`,
      cachedFrom: (time: string) => `استخدام مخزن مؤقتًا منذ ${time}.`,
      cachedExpired: "انتهت صلاحية القراءة المخزنة مؤقتًا.",
      reportedBy: (name: string, time: string) =>
        `أبلغ عنه ${name} · ${time}. الأرصدة منفصلة عن التقديرات المحلية لقيمة الرموز.`,
      dashboard: "لوحة الاستخدام",
      retry: "إعادة المحاولة",
    },
    legal: {
      title: "قبل أن تتصل",
      intro:
        "تقرأ Tessaline حصص الذكاء الاصطناعي على هذا الحاسوب بتسجيلات الدخول التي تستخدمها بالفعل. يُرجى قراءة الترخيص ومعلومات الخصوصية أولًا.",
      agree: "أوافق على ترخيص الاستخدام الشخصي وقد قرأت معلومات الخصوصية.",
      accept: "موافقة ومتابعة",
      quit: "إنهاء",
      quitFailed: "أنهِ Tessaline من قائمة شريط النظام.",
      license: "قراءة الترخيص كاملًا",
      privacy: "الخصوصية والبيانات المحلية",
      notices: "تراخيص الجهات الخارجية وروابط المصادر",
      noticesLoading: "جارٍ تحميل الإشعارات…",
      noticesFailed: "تعذّر تحميل الإشعارات. راجع الملف THIRD_PARTY_NOTICES.txt المرفق بالتطبيق.",
      noticesRegion: "إشعارات الجهات الخارجية",
      kilobytes: (n: number) => `${formatNumber(n)} ك.ب`,
      showing: (shown: string, total: string) => `عرض ${shown} من ${total}`,
      showMore: "عرض المزيد",
    },
    renderFailure: {
      heading: "حدث خطأ ما.",
      body: "تعذّر على Tessaline عرض هذه اللوحة. لم تتغير إعداداتك ولا اتصالاتك. أعد التحميل للمحاولة مرة أخرى.",
      reload: "إعادة التحميل",
    },
  },
  settings: {
    panelResizeFailed: "تعذّر تغيير حجم اللوحة.",
    startup: {
      heading: "التشغيل عند تسجيل الدخول",
      toggle: "فتح Tessaline عند تسجيل الدخول",
      description:
        "يُفعَّل عند أول تشغيل للتطبيق المثبّت. يبدأ بهدوء في شريط النظام. يمكنك إيقافه هنا؛ ولا يُنقل إعداد هذا الحاسوب عند استيراد التفضيلات.",
      readFailed: "إعداد تسجيل الدخول في النظام غير متاح. جرّب الفحص مرة أخرى.",
      on: "ستبدأ Tessaline عند تسجيل دخولك.",
      off: "أُوقف التشغيل عند تسجيل الدخول.",
      notConfirmed: "لم يؤكد النظام إعداد تسجيل الدخول المطلوب.",
      changeFailed: "تعذّر تغيير إعداد تسجيل الدخول في النظام. تحقق من الأذونات وحاول مرة أخرى.",
      retry: "فحص إعداد تسجيل الدخول مجددًا",
    },
    pinned: {
      heading: "إبقاء اللوحة مفتوحة",
      toggle: "إبقاء الاستخدام ظاهرًا فوق التطبيقات الأخرى",
      description:
        "تبقى اللوحة مفتوحة عند انتقال التركيز إلى تطبيق آخر. انقر أيقونة شريط النظام لإخفائها. يتوقف هذا عند إنهاء Tessaline.",
      readFailed: "إعداد اللوحة غير متاح.",
      changeFailed: "تعذّر تغيير إعداد اللوحة. حاول مرة أخرى.",
      retry: "فحص إعداد اللوحة مجددًا",
    },
    shortcut: {
      heading: "اختصار لوحة المفاتيح",
      description: "افتح Tessaline من أي تطبيق. يستخدم Ctrl. معطّل في البداية؛ وتبقى التركيبات المشغولة للتطبيق الآخر.",
      modifiers: "مفاتيح التعديل",
      modifiersLabel: "مفاتيح تعديل الاختصار",
      shift: "Ctrl+Shift",
      alt: "Ctrl+Alt",
      letter: "الحرف",
      letterLabel: "حرف الاختصار",
      apply: "تطبيق الاختصار",
      remove: "إزالة الاختصار",
      active: (shortcut: string) => `النشط: ${shortcut}`,
      none: "لا يوجد اختصار لوحة مفاتيح نشط.",
      chooseOnDesktop: "يطلب منك سطح المكتب اختيار المفاتيح في إعدادات الاختصارات الخاصة به. بعد اختيارها تفتح Tessaline.",
      waitingForDesktop: (shortcut: string) => `في انتظار أن يعيّن سطح المكتب ${shortcut}. بعد ذلك تفتح المفاتيح Tessaline.`,
      notSaved: "تغيّر الاختصار لهذه الجلسة، لكن تعذّر حفظه للمرة القادمة.",
      failed: "تعذّر تغيير الاختصار. حاول مرة أخرى.",
    },
    diagnostics: {
      heading: "التشخيص",
      export: "تصدير التشخيص",
      refresh: "تحديث التشخيص",
      clear: "مسح سجل التشخيص",
      preview: "معاينة التشخيص",
      saved: "حُفظ التشخيص على هذا الحاسوب. لم يُرسَل أي شيء.",
      cancelled: "أُلغي التصدير.",
      failed: "تعذّر حفظ التشخيص. حاول التصدير مرة أخرى.",
      refreshed: "حُدّثت لقطة التشخيص.",
      cleared: "مُسحت توقيتات التشخيص الأخيرة من الذاكرة.",
    },
    refresh: {
      heading: "التحديث التلقائي",
      description: "أبقِ حصصك محدَّثة.",
      minutes: (n: number) =>
        plural(n, {
          zero: `${formatNumber(n)} دقيقة`,
          one: "دقيقة واحدة",
          two: "دقيقتان",
          few: `${formatNumber(n)} دقائق`,
          many: `${formatNumber(n)} دقيقة`,
          other: `${formatNumber(n)} دقيقة`,
        }),
      hour: "ساعة واحدة",
    },
    usageMode: { heading: "نمط الاستخدام", description: "اختر ما تعرضه الأشرطة.", left: "المتبقي", used: "المستخدم" },
    trayMetric: {
      heading: "الحصة في شريط النظام",
      description: "اختر الحصة المعروضة من بين ما يُعاد. وإلا تُعرض أول فترة متاحة.",
      session: "الجلسة",
      weekly: "أسبوعي",
      lowest: "الأقل تبقيًا",
    },
    trayProviders: {
      heading: "المزودون في شريط النظام",
      description: "اعرض المزود المفتوح، أو عدة مزودين جنبًا إلى جنب بترتيب الشريط الجانبي. تظهر القراءات المخزنة باهتة.",
      one: "واحد",
      upTo: (n: number) => `حتى ${formatNumber(n)}`,
    },
    trayPin: {
      heading: "تثبيت مقياس في شريط النظام",
      account: "الحساب",
      follow: "اتباع العرض الحالي",
      unavailable: "الاستخدام غير متاح",
      window: "فترة الحصة",
      allowance: "الحصة في شريط النظام",
    },
    pacing: {
      heading: "توقع الاستخدام",
      toggle: "عرض الوتيرة عندما تكون مدة الفترة معروفة",
      description: "تقدير خطي من الاستخدام حتى الآن. قد تتغير أنماط العمل؛ وليس هذا حصة مضمونة.",
    },
    spacing: {
      heading: "تباعد النظرة العامة",
      toggle: "نظرة عامة مضغوطة",
      description: "القراءات نفسها بمسافات أقل بين المزودين وصفوف الحصص.",
    },
    resetStyle: { heading: "مؤقتات التجديد", description: "عد تنازلي أو تاريخ ووقت.", relative: "نسبي", absolute: "مطلق" },
    timeFormat: { heading: "تنسيق الوقت", auto: "تلقائي", hours: (n: number) => `نظام ${formatNumber(n)} ساعة` },
    theme: {
      heading: "المظهر",
      description: "«النظام» يتبع جهازك تلقائيًا.",
      system: "النظام",
      light: "فاتح",
      dark: "داكن",
      systemLabel: "سمة النظام",
      lightLabel: "السمة الفاتحة",
      darkLabel: "السمة الداكنة",
    },
    providers: {
      heading: "المزودون",
      description: "اعرض مزوديك وأخفِهم ورتّبهم.",
      up: (name: string) => `نقل ${name} لأعلى`,
      down: (name: string) => `نقل ${name} لأسفل`,
      manage: "إدارة الاتصالات",
      more: "تتوفر اتصالات إضافية ضمن «مزودون آخرون».",
    },
    layout: {
      heading: "تخطيط النظرة العامة",
      description:
        "تبدأ بطاقات النظرة العامة مطوية. انقر عنوان مزود لتوسيع بطاقته أو طيها. تبقى المقاييس والمبالغ والتحذيرات ظاهرة؛ وتحتفظ صفحات التفاصيل بتخطيطها الكامل.",
      restore: "استعادة تخطيط النظرة العامة",
      restoreNote:
        "يطوي البطاقات ويعيد تعيين ترتيب المزودين والحصة في شريط النظام. يحتفظ بالسمة والظهور والتباعد والتحديث والتنبيهات والإشعارات والاتصالات.",
      restored: "طُويت بطاقات النظرة العامة، واستُعيد ترتيب المزودين والحصة في شريط النظام.",
      undo: "التراجع عن إعادة تعيين تخطيط النظرة العامة",
      undone: "استُعيد تخطيط النظرة العامة السابق.",
    },
    backup: {
      heading: "نسخ الإعدادات احتياطيًا",
      description:
        "صدّر تفضيلات العرض أو استعِدها، بما فيها ظهور المزودين وترتيبهم. تبقى الاتصالات والحسابات المحلية والتنبيهات والموافقة على هذا الجهاز.",
      export: "تصدير التفضيلات",
      import: "استيراد التفضيلات",
      file: "ملف التفضيلات",
      exported: "صُدّرت التفضيلات.",
      cancelled: "أُلغي التصدير.",
      exportFailed: "تعذّر حفظ التفضيلات. جرّب التصدير مرة أخرى.",
      importCancelled: "أُلغي الاستيراد.",
      refused: "اختر ملف تفضيلات JSON صالحًا من Tessaline، بحجم 64 KiB على الأكثر. لم يتغير أي إعداد.",
      title: "هل تريد استيراد تفضيلات العرض؟",
      willChange: "ستتغير هذه الإعدادات:",
      matches: "يطابق هذا الملف تفضيلات العرض الحالية.",
      kept: "يُحتفظ باتصالاتك وحساباتك المحلية وتنبيهاتك وخيارات الخصوصية. لا يربط هذا الاستيراد أي مزود.",
      apply: "تطبيق التفضيلات",
      imported: "استُوردت تفضيلات العرض. احتُفظ بالاتصالات والتنبيهات والموافقة.",
      undo: "التراجع عن استيراد التفضيلات",
      undone: "استُعيدت تفضيلات العرض السابقة.",
      fields: {
        theme: "المظهر",
        remaining: "نمط الاستخدام",
        refreshMinutes: "فترة التحديث",
        enabled: "ظهور المزودين",
        resetStyle: "مؤقتات التجديد",
        timeFormat: "تنسيق الوقت",
        providerOrder: "ترتيب المزودين",
        historyDays: "فترة السجل",
        pacing: "توقع الاستخدام",
        compactOverview: "تباعد النظرة العامة",
        trayMetric: "الحصة في شريط النظام",
      },
    },
    alerts: {
      heading: "تنبيهات استخدام مخصصة",
      description:
        "تنبيهات داخل التطبيق من الحصص الحديثة للمزودين المتصلين أثناء عمل Tessaline. يتطلب Claude الوصول إلى الاستخدام المباشر. لا تُطلق القيم المخزنة مؤقتًا أو المنتهية أو المأخوذة من السجل المحلي أو التجريبية أي تنبيه.",
      region: "تنبيهات الاستخدام",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name}: استُخدم ${used}% من ${label} (التنبيه عند ${threshold}%).`,
      dismiss: "تجاهل",
      dismissLabel: (message: string) => `تجاهل ${message}`,
      provider: "المزود",
      threshold: "التنبيه عند نسبة استخدام %",
      add: "إضافة تنبيه",
      rule: (name: string, threshold: string) => `${name} · ${threshold}% مستخدمة`,
      remove: "إزالة",
      removeLabel: (name: string, threshold: string) => `إزالة تنبيه ${name} عند ${threshold}%`,
    },
    notifications: {
      heading: "إشعارات سطح المكتب",
      toggle: "إرسال إشعارات الاستخدام",
      intro: (status: string) =>
        `${status} تتضمن الإشعارات المزود واسم الحصة والحدث، دون أسماء الحسابات. ويحدد وضع «عدم الإزعاج» وتفضيلات الإشعارات في النظام ما إذا كانت ستظهر.`,
      status: {
        preview: "متاحة في تطبيق سطح المكتب المثبّت.",
        unavailable: "إعدادات الإشعارات في النظام غير متاحة.",
        authorized: "يسمح النظام بالإشعارات.",
        provisional: "يسمح سطح المكتب لديك بالإشعارات الهادئة.",
        denied: "الإشعارات محظورة في إعدادات الإشعارات في النظام.",
        notDetermined: "فعِّلها لطلب الإذن من النظام.",
        checking: "جارٍ التحقق من إعدادات الإشعارات…",
      },
      low: "بقي أقل من 10% من الحصة",
      thresholds: "عتبات تنبيهات الاستخدام المخصصة",
      pace: "اقتراب الوتيرة من الحد أو تجاوزها له",
      reset: "ذكّرني قبل التجديد",
      resetLabel: "التذكير قبل التجديد",
      off: "إيقاف",
      details:
        "يُرسَل كل إشعار مرة واحدة في كل فترة حصة، ولا يعود إلا بعد تجديد تلك الفترة. تُرسَل ثلاثة إشعارات معًا على الأكثر، مرة واحدة في الدقيقة على الأكثر. لا تُطلق القيم المخزنة مؤقتًا أو التجريبية أو المأخوذة من السجل المحلي أو القديمة أي إشعار.",
      deniedHelp: "إشعارات Tessaline متوقفة في إعدادات الإشعارات في النظام. اسمح بها هناك، ثم تحقق مرة أخرى.",
      openSettings: "فتح إعدادات الإشعارات",
      recheck: "التحقق من إعدادات الإشعارات مجددًا",
      history: "سجل الإشعارات",
      historyDescription:
        "تتذكر Tessaline الإشعارات التي طلبتها، كي لا يتكرر أي منها في فترة الحصة نفسها. ويتيح مسح السجل إعادة إرسال الإشعارات التي ما زال موعدها قائمًا، ويستأنف الإشعارات الموقوفة مؤقتًا.",
      clearHistory: "مسح سجل الإشعارات",
      notSaved: "تعذّر حفظ تفضيلات الإشعارات. حاول مرة أخرى.",
      readFailed: "تعذّرت قراءة إعدادات الإشعارات في النظام. جرّب التحقق مرة أخرى.",
      notAllowed: "الإشعارات غير مسموح بها. اسمح لـ Tessaline في إعدادات الإشعارات في النظام، ثم تحقق مرة أخرى.",
      requestFailed: "تعذّر طلب إذن الإشعارات. تحقق من إعدادات الإشعارات في النظام وحاول مرة أخرى.",
      storageFailed: "تعذّرت قراءة سجل الإشعارات أو حفظه. أُوقفت الإشعارات مؤقتًا؛ حرِّر مساحة أو امسح السجل، ثم أعد المحاولة.",
      clearFailed: "تعذّر مسح سجل الإشعارات. تحقق من مساحة التخزين المتاحة وحاول مرة أخرى.",
      openFailed: "اختر «الإشعارات» في إعدادات النظام واسمح بإشعارات Tessaline.",
      paused: (reason: string) => `${reason} أُوقفت الإشعارات مؤقتًا؛ امسح السجل لإعادة محاولة التنبيهات التي أخفقت.`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "فترة 5 ساعات متجددة",
  "A private Claude renewal workspace could not be created.":
    "تعذّر إنشاء مساحة عمل خاصة لتجديد Claude.",
  "A private Codex token session could not be created.":
    "تعذّر إنشاء جلسة رموز خاصة لـ Codex.",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "تعذّر التحقق من اتصال آمن بالمزود. إذا كان فحص HTTPS في برنامج مكافحة الفيروسات أو مرشح شبكة أو خادم وكيل يفحص حركة البيانات، فتأكد من أن نظام التشغيل يثق بشهادته، ثم أعد المحاولة.",
  "API key":
    "مفتاح API",
  "Access token":
    "رمز الوصول",
  "Account balance":
    "رصيد الحساب",
  "Account lifetime spend":
    "إجمالي إنفاق الحساب",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "حصة الحساب كما يبلغ عنها طلب التحكم get_usage_info في Qoder CLI. لا تُرسل أي مطالبة، ولا تُضاف أرصدة الجلسة إلى استخدام الحساب. يدير Qoder تسجيل دخوله بنفسه. لا يُستنتج وقت تجديد ولا تحويل إلى الدولار.",
  "Account token could not be secured.":
    "تعذّر حفظ رمز الحساب بأمان.",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "حدود Go على مستوى الحساب كما يبلغ عنها OpenCode. لا يشمل هذا الاتصال أرصدة Zen ولا سجل الطلبات المحلي.",
  "Add-on allowance":
    "حصة إضافية",
  "Agent usage":
    "استخدام الوكيل",
  "Agentic research remaining":
    "المتبقي من البحث الوكيلي",
  "Antigravity OAuth access token":
    "رمز وصول OAuth لـ Antigravity",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "ملخص حصة Cloud Code الإنتاجية في Antigravity باستخدام رمز وصول OAuth مُدخَل. تبقى المجمّعات المفقودة غير متاحة. يبقى Argon منفصلًا؛ بلا نموذج بديل ولا اكتشاف للمنافذ المحلية ولا تجديد لـ OAuth. لا تُستنتج الخطة.",
  "Argon weekly":
    "Argon أسبوعي",
  "Available requests":
    "الطلبات المتاحة",
  "Balance":
    "الرصيد",
  "Billing-period energy":
    "الطاقة في فترة الفوترة",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "حصة BytePlus Coding Plan من هوية Ark CLI النشطة. تبقى فترات المقعد الشخصي ومقعد الفريق المرتبط منفصلة؛ بلا مسح لمقاعد المسؤول ولا تقدير بالدولار أو بالرموز. تدير CLI تسجيل دخولها؛ لا يغيّر Tessaline الملف الشخصي أبدًا ولا يبدأ تسجيل الدخول.",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "حصة Kiro IDE المخزنة مؤقتًا في وقت حفظها، صالحة 15 دقيقة على الأكثر. افتح لوحة حساب Kiro لتحديثها. بلا قراءة لبيانات الاعتماد ولا تحديث للرمز ولا طلب مباشر.",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "حصة مخزنة مؤقتًا من آخر JetBrains IDE جرى تحديثها، بوقت آخر تعديل للملف. حدِّث AI Assistant في تلك IDE لتحديثها. لا تُجمع حسابات IDE المتعددة.",
  "Character allowance":
    "حصة الأحرف",
  "Characters used":
    "الأحرف المستخدمة",
  "Chat":
    "الدردشة",
  "Choose a 30, 90, or 365 day history window.":
    "اختر فترة سجل من 30 أو 90 أو 365 يومًا.",
  "Choose a JSON file up to 64 KiB.":
    "اختر ملف JSON بحجم 64 KiB على الأكثر.",
  "Choose a local file for the export.":
    "اختر ملفًا محليًا للتصدير.",
  "Choose a local preferences file.":
    "اختر ملف تفضيلات محليًا.",
  "Choose a local profile directory inside your own home folder.":
    "اختر مجلد ملف شخصي محليًا داخل مجلدك الرئيسي.",
  "Choose a regular JSON file.":
    "اختر ملف JSON عاديًا.",
  "Choose an absolute local profile directory under your home folder.":
    "اختر مسارًا مطلقًا لمجلد ملف شخصي محلي ضمن مجلدك الرئيسي.",
  "Choose one to three usage notifications.":
    "اختر من إشعار واحد إلى ثلاثة إشعارات استخدام.",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "تعذّر على Claude Code تجديد الوصول إلى الاستخدام بعد. سيعيد Tessaline المحاولة تلقائيًا.",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "تعذّر على Claude Code بدء التجديد التلقائي. حدِّث Claude Code CLI الرسمية.",
  "Claude renewal is unavailable. Restart Tessaline.":
    "تجديد Claude غير متاح. أعد تشغيل Tessaline.",
  "Claude session":
    "جلسة Claude",
  "Claude subscription tokens are not supported.":
    "رموز اشتراك Claude غير مدعومة.",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "رموز اشتراك Claude غير مدعومة. اتصال السجل المحلي الخاص به اختياري.",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "رموز اشتراك Claude غير مدعومة. استخدم اتصال السجل المحلي الاختياري الخاص به.",
  "Claude weekly":
    "Claude أسبوعي",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "سجل طلبات Cline في VS Code أو CLI القديمة على هذا الجهاز. رموز الذاكرة المؤقتة منفصلة في هذا المصدر. بلا استنتاج لحصة الحساب أو الفوترة أو ملكية الحساب.",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "أرصدة السحابة فقط. قد يتشارك أعضاء الفريق هذه الأرصدة. لا تُحتسب النماذج المحلية.",
  "Cloud project ID":
    "معرّف مشروع السحابة",
  "Codex app-server initialization failed. Update the official CLI.":
    "فشلت تهيئة خادم تطبيق Codex. حدِّث CLI الرسمية.",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "لم يقبل Codex رمز الحساب. تحقق من الرمز ومعرّف الحساب، وحدِّث CLI الرسمية عند الحاجة.",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "تعذّر على Codex قراءة الحصص. سجّل الدخول باستخدام CLI الرسمية؛ قد لا توفر الحسابات التي تعتمد على مفتاح API وحده حصص الخطة.",
  "Codex quota lookup timed out. Local history is still available.":
    "انتهت مهلة الاستعلام عن حصة Codex. لا يزال السجل المحلي متاحًا.",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "حصص طلبات Coding Plan من وحدة التحكم الإقليمية المختارة. تتجدد حصة الساعات الخمس بشكل متواصل. يُستثنى Token Plan وفوترة رموز النماذج والمناطق الأخرى؛ بلا تجديد لبيانات الاعتماد.",
  "Completions":
    "الإكمالات",
  "Credit balance":
    "الأرصدة المتاحة",
  "Credits":
    "الأرصدة",
  "Credits remaining":
    "الأرصدة المتبقية",
  "Current overage":
    "التجاوز الحالي",
  "Cursor models":
    "نماذج Cursor",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "أعاد Cursor تسجيل دخول غير مدعوم. سجّل الدخول مجددًا في Cursor أو اربط رمز وصول للحساب.",
  "Cursor's decrypted sign-in is not supported.":
    "تسجيل دخول Cursor غير المشفَّر غير مدعوم.",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "تسجيل دخول Cursor المشفَّر تالف. سجّل الدخول مجددًا في Cursor.",
  "Cursor's encrypted sign-in version is not supported.":
    "إصدار تسجيل دخول Cursor المشفَّر غير مدعوم.",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "تعذّر فتح تسجيل دخول Cursor المحلي. أغلق Cursor وأعد فتحه، ثم أعد المحاولة.",
  "Cursor's sign-in database is unavailable.":
    "قاعدة بيانات تسجيل الدخول في Cursor غير متاحة.",
  "Cursor's sign-in key could not be derived.":
    "تعذّر اشتقاق مفتاح تسجيل الدخول في Cursor.",
  "DIEM balance":
    "رصيد DIEM",
  "Daily":
    "يومي",
  "DeepSeek reports insufficient balance for API calls.":
    "يبلغ DeepSeek عن رصيد غير كافٍ لاستدعاءات API.",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "لا يوفر Duck.ai بعد بيانات استخدام يمكن لـ Tessaline قراءتها.",
  "Edit prediction limit":
    "حد توقعات التحرير",
  "Edit predictions":
    "توقعات التحرير",
  "Edit predictions used":
    "توقعات التحرير المستخدمة",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "فعّل استخدام Claude المباشر في «الاتصالات» لقراءة الحدود المباشرة. يبقى السجل المحلي متاحًا.",
  "Energy remaining":
    "الطاقة المتبقية",
  "Enter a valid account access token without spaces or line breaks.":
    "أدخل رمز وصول صالحًا للحساب بلا مسافات أو فواصل أسطر.",
  "Enter a valid provider API key or access token without whitespace.":
    "أدخل مفتاح API أو رمز وصول صالحًا للمزود بلا مسافات.",
  "Enter a valid provider project or account ID.":
    "أدخل معرّف مشروع أو حساب صالحًا لدى المزود.",
  "Enter an account access token, not an API key.":
    "أدخل رمز وصول للحساب، لا مفتاح API.",
  "Enter the provider access token and its project or account ID.":
    "أدخل رمز وصول المزود ومعرّف المشروع أو الحساب الخاص به.",
  "Enter your positive numeric Zed user ID.":
    "أدخل معرّف مستخدم Zed الرقمي الموجب.",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "نقطة نهاية تجريبية لحدود الطلبات للمستهلكين باستخدام رمز وصول مُدخَل للحساب. لا تشمل رصيد فوترة API ولا استخراج بيانات الاعتماد من المتصفح أو التطبيق ولا تجاوز التحقق. لا تُستنتج حصة إجمالية ولا وقت تجديد.",
  "External or custom XML entities are not supported.":
    "كيانات XML الخارجية أو المخصصة غير مدعومة.",
  "Extra balance":
    "رصيد إضافي",
  "Extra usage balance":
    "رصيد الاستخدام الإضافي",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "حدود المؤسسة الافتراضية في Factory من رمز وصول مُدخَل صراحةً. بلا تحديث لبيانات الاعتماد ولا اكتشاف لتسجيل الدخول المحلي ولا رجوع إلى مجمّع الرموز القديم.",
  "Fireworks API key":
    "مفتاح API لـ Fireworks",
  "Fireworks account ID":
    "معرّف حساب Fireworks",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "ملخص الفوترة المسعَّرة في Fireworks لآخر 30 تاريخًا بتوقيت UTC، بما فيها اليوم. قد تصل التكاليف اليومية متأخرة. هذا ليس أرصدة متاحة ولا حصة Fire Pass ولا فاتورة مدفوعة، ولا يُضاف إلى تقديرات التكلفة المحلية.",
  "Free":
    "مجاني",
  "Free allowance":
    "الحصة المجانية",
  "Free balance":
    "الرصيد المجاني",
  "Free credit allowance":
    "حصة الأرصدة المجانية",
  "Free credits remaining":
    "الأرصدة المجانية المتبقية",
  "Free tier":
    "الفئة المجانية",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "حصة Gemini Code Assist لرمز OAuth ومشروع Cloud المُدخَلين. تبقى مجموعات النماذج منفصلة. بلا استنتاج ولا تهيئة للمشروع ولا تجديد لبيانات الاعتماد.",
  "Gemini OAuth access token":
    "رمز وصول OAuth لـ Gemini",
  "GitHub OAuth access token":
    "رمز وصول OAuth لـ GitHub",
  "Granted credits":
    "الأرصدة الممنوحة",
  "Included balance":
    "الرصيد المشمول",
  "Individual credits":
    "الأرصدة الفردية",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "ثبّت BytePlus Ark CLI الرسمية وسجّل الدخول فيها قبل الاتصال.",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "ثبّت Codex CLI الرسمية وسجّل الدخول فيها لقراءة الحصص. يبقى السجل المحلي يعمل.",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "ثبّت Codex CLI الرسمية لاستخدام رمز حساب مُدخَل. لا يلزم تسجيل دخول في CLI ولا سجل محلي.",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "ثبّت Qoder CLI الرسمية وسجّل الدخول فيها، ثم اتصل مجددًا.",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "ثبّت Claude Code CLI الأصلية الرسمية لتجديد الوصول إلى الاستخدام تلقائيًا.",
  "Invalid panel resize request":
    "طلب تغيير حجم اللوحة غير صالح",
  "Invalid usage notification.":
    "إشعار استخدام غير صالح.",
  "Invalid usage wake request.":
    "طلب إيقاظ غير صالح للاستخدام.",
  "Key allowance":
    "حصة المفتاح",
  "Key remaining allowance":
    "الحصة المتبقية للمفتاح",
  "Key spend this month":
    "إنفاق المفتاح هذا الشهر",
  "Key spend this week":
    "إنفاق المفتاح هذا الأسبوع",
  "Key spend today":
    "إنفاق المفتاح اليوم",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "أعاد Kimi حقول حصص متعارضة. تُعرض العدادات المباشرة وتُحذف النسب المتناقضة.",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "ليس لدى Kiro حصة محفوظة مؤرَّخة. افتح لوحة الحساب أولًا.",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "ليس لدى Kiro حصة محفوظة مدعومة وغير منتهية. لم تُفترض حصة صفرية.",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "حصة Kiro المحفوظة أقدم من 15 دقيقة أو تحمل طابعًا زمنيًا في المستقبل. حدِّث لوحة الحساب في Kiro.",
  "Labs remaining":
    "المتبقي من Labs",
  "Last 30 days":
    "آخر 30 يومًا",
  "Legacy credit allowance":
    "حصة الأرصدة القديمة",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "بيانات حسابات الأرصدة القديمة من استعلام الاستخدام للقراءة فقط في Warp. قد لا تعرض الحسابات المفوترة بالدولار هذه الحقول. لا تُجمع منح مساحة العمل والمستخدم؛ ولا تُحوَّل الأرصدة إلى دولارات.",
  "Legacy credits used":
    "الأرصدة القديمة المستخدمة",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "تعذّر تفسير سجلات الاستخدام المحلية. لم يُفترض استخدام صفري.",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "لا يوفر Microsoft Copilot بعد بيانات استخدام يمكن لـ Tessaline قراءتها.",
  "Missing IDE quota allowance.":
    "حصة IDE مفقودة.",
  "Missing IDE quota usage.":
    "استخدام حصة IDE مفقود.",
  "Monthly":
    "شهري",
  "Monthly cap":
    "الحد الشهري",
  "Monthly characters":
    "الأحرف الشهرية",
  "Monthly credits remaining":
    "الأرصدة الشهرية المتبقية",
  "Monthly included credits":
    "الأرصدة الشهرية المشمولة",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "سجل جهاز Muse: قيمة total_tokens المبلَّغ عنها عند توفرها، وإلا فمجموع input_tokens + output_tokens المسجَّلة فقط. لا تُضاف حقول الذاكرة المؤقتة والاستدلال منفصلةً أبدًا. هذه ليست حصة اشتراك ولا فاتورة.",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "لا يبلغ Neuralwatt عن اشتراك نشط. تُعرض الأرصدة المتاحة.",
  "No JetBrains IDE settings were found.":
    "لم يُعثر على إعدادات JetBrains IDE.",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "لم يُرجَع استخدام نشط لـ Coding Plan لتسجيل الدخول هذا في وحدة التحكم ولهذه المنطقة. لم تُستنتج أي حصة.",
  "No active Cursor allowance is available for this account.":
    "لا تتوفر حصة Cursor نشطة لهذا الحساب.",
  "No bounded saved Kiro quota was found.":
    "لم يُعثر على حصة Kiro محفوظة محدودة.",
  "No key required":
    "لا يلزم مفتاح",
  "No local usage files could be read.":
    "تعذّرت قراءة أي ملفات استخدام محلية.",
  "No readable Kiro IDE state was found.":
    "لم يُعثر على حالة Kiro IDE قابلة للقراءة.",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "لم يُعثر على مجلد استخدام محلي قابل للقراءة. افتح المزود وسجّل بعض الاستخدام أولًا.",
  "No recorded session files were found. Use the provider first.":
    "لم يُعثر على ملفات جلسات مسجَّلة. استخدم المزود أولًا.",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "لم يُعثر على حصة AI Assistant محفوظة. افتح AI Assistant في IDE أولًا.",
  "No saved token. Add a connection in Connections.":
    "لا يوجد رمز محفوظ. أضف اتصالًا في «الاتصالات».",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "لم يُعثر على ملفات استخدام محلية مدعومة. افتح المزود وسجّل بعض الاستخدام أولًا.",
  "No supported provider profile was found in that directory.":
    "لم يُعثر على ملف شخصي مدعوم لمزود في ذلك المجلد.",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "لم يُعثر على استخدام مدعوم لـ Cline على مستوى الطلبات. لا تُحتسب تنسيقات جلسات SDK الحالية والطلبات المحذوفة المجمَّعة استخدامًا يوميًا.",
  "Not available yet":
    "غير متاح بعد",
  "Notification permission could not be requested.":
    "تعذّر طلب إذن الإشعارات.",
  "Notification settings could not be read.":
    "تعذّرت قراءة إعدادات الإشعارات.",
  "On-demand":
    "حسب الطلب",
  "On-demand (team)":
    "حسب الطلب (الفريق)",
  "Open the installed app before enabling Start at login.":
    "افتح التطبيق المثبَّت قبل تفعيل التشغيل عند تسجيل الدخول.",
  "Opus":
    "Opus",
  "Orb usage":
    "استخدام Orb",
  "Organization allowance":
    "حصة المؤسسة",
  "Other models":
    "نماذج أخرى",
  "Paid balance":
    "الرصيد المدفوع",
  "Panel positioning failed":
    "تعذّر تحديد موضع اللوحة",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "سجل طلبات Cline جزئي. تُستثنى الصفوف المجمَّعة للطلبات المحذوفة أو للوكلاء الفرعيين التي لا تحمل تواريخ الطلبات الأصلية. بلا استنتاج لحصة الحساب أو الفوترة.",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "سجل الجهاز جزئي: تعذّرت قراءة بعض السجلات. لا تُستنتج حصة الحساب ولا حالة الفوترة.",
  "Pay as you go":
    "الدفع حسب الاستخدام",
  "Pay-as-you-go cap":
    "حد الدفع حسب الاستخدام",
  "Personal":
    "شخصي",
  "Personal credits used":
    "الأرصدة الشخصية المستخدمة",
  "Plan allowance":
    "حصة الخطة",
  "Pro":
    "Pro",
  "Pro trial":
    "تجربة Pro",
  "Provider credential could not be secured.":
    "تعذّر حفظ بيانات اعتماد المزود بأمان.",
  "Purchased credits":
    "الأرصدة المشتراة",
  "Purchased credits remaining":
    "الأرصدة المشتراة المتبقية",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "تعذّر على Qoder قراءة استخدام الحساب. افتح Qoder وتحقق من تسجيل الدخول.",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "أغلق Qoder مخرجاته دون أن يُرجع الاستخدام. حدّث Qoder ثم أعد المحاولة.",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "تعطّل Qoder أو أُنهي قسرًا قبل أن يُرجع الاستخدام. أعد المحاولة، أو أعد تثبيت Qoder إذا تكرر ذلك.",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "لم يُرجع Qoder الاستخدام في الوقت المحدد. افتح Qoder وسجّل الدخول وأعد المحاولة.",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "أُغلق Qoder دون أن يُرجع الاستخدام. شغّل Qoder في الطرفية للتحقق من تسجيل الدخول، ثم أعد المحاولة.",
  "Qoder input is unavailable.":
    "مدخلات Qoder غير متاحة.",
  "Qoder output is unavailable.":
    "مخرجات Qoder غير متاحة.",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "طلب Qoder إجراءً تفاعليًا. افتح Qoder بشكل منفصل؛ لا يوافق Tessaline على الأدوات ولا على إجراءات تسجيل الدخول.",
  "Qoder returned an unsupported usage response.":
    "أعاد Qoder استجابة استخدام غير مدعومة.",
  "Qoder returned too many unrelated control messages.":
    "أعاد Qoder رسائل تحكم غير ذات صلة كثيرة جدًا.",
  "Qoder's usage request could not be sent.":
    "تعذّر إرسال طلب الاستخدام إلى Qoder.",
  "Qoder's usage response could not be read.":
    "تعذّرت قراءة استجابة الاستخدام من Qoder.",
  "Qoder's usage response exceeds the read limit.":
    "تتجاوز استجابة الاستخدام من Qoder حد القراءة.",
  "Queries remaining":
    "الاستعلامات المتبقية",
  "Rated billing line items":
    "بنود الفوترة المسعَّرة",
  "Rated cost · 30 UTC days":
    "التكلفة المسعَّرة · 30 يومًا بتوقيت UTC",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "RPC رصيد Amp للقراءة فقط. أيام التجديد المقرَّبة ومعدلات إعادة التعبئة ليست أوقات تجديد دقيقة.",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "يقرأ حصة الذكاء الاصطناعي التي تحفظها JetBrains IDE على هذا الحاسوب.",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "يقرأ حصص طلبات Gemini CLI لمشروعك في Google Cloud برمز وصول OAuth الخاص بك.",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "يقرأ رصيد حساب مفتاح DeepSeek API الخاص بك، بكل عملة يحملها الحساب.",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "يقرأ الأرصدة وحدود الطلبات التي يبلغ عنها Venice لمفتاح API الخاص بك.",
  "Reads the billing summary of your Fireworks account.":
    "يقرأ ملخص الفوترة لحسابك في Fireworks.",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "يقرأ حصة الأحرف في اشتراكك في ElevenLabs وموعد تجددها.",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "يقرأ الأرصدة المتاحة والإنفاق لفريقك في Vercel AI Gateway.",
  "Reads the credits and limits of your Grok plan.":
    "يقرأ الأرصدة والحدود في خطة Grok الخاصة بك.",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "يقرأ الأرصدة وأعداد الطلبات التي يبلغ عنها CrofAI لمفتاح API الخاص بك.",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "يقرأ الأرصدة وحصة الاشتراك لحسابك في Nous Portal.",
  "Reads the credits and subscription of your Command Code account.":
    "يقرأ الأرصدة والاشتراك لحسابك في Command Code.",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "يقرأ أرصدة تسجيل دخولك في Kiro من الملفات التي يحفظها Kiro على هذا الحاسوب.",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "يقرأ حصص توقعات التحرير والمطالبات في خطة Zed الخاصة بك.",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "يقرأ حصص الطاقة والطلبات في خطة Neuralwatt الخاصة بك.",
  "Reads the free allowance and credit balance of your Amp account.":
    "يقرأ الحصة المجانية والأرصدة المتاحة لحسابك في Amp.",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "يقرأ حصص النماذج لتسجيل دخولك في Antigravity برمز وصول OAuth الخاص به.",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "يقرأ حصص الطلبات المميزة والدردشة في خطة GitHub Copilot الخاصة بك.",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "يقرأ حصص المطالبات والأدوات في خطة البرمجة الخاصة بك في BigModel.",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "يقرأ حصص المطالبات والأدوات في خطة البرمجة الخاصة بك في Z.ai.",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "يقرأ أرصدة المطالبات والحصص في خطة Windsurf الخاصة بك.",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "يقرأ المطالبات المتبقية في خطة البرمجة الخاصة بك في MiniMax على منصة الصين.",
  "Reads the prompts left in your MiniMax coding plan.":
    "يقرأ المطالبات المتبقية في خطة البرمجة الخاصة بك في MiniMax.",
  "Reads the query counts that Perplexity reports for your account.":
    "يقرأ أعداد الاستعلامات التي يبلغ عنها Perplexity لحسابك.",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "يقرأ حصص الطلبات في Alibaba Cloud Coding Plan الخاصة بك.",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "يقرأ حصص الطلبات في Alibaba Coding Plan الخاصة بك على موقع الصين.",
  "Reads the request allowances of your Kimi Code plan.":
    "يقرأ حصص الطلبات في خطة Kimi Code الخاصة بك.",
  "Reads the request allowances of your Synthetic subscription.":
    "يقرأ حصص الطلبات في اشتراكك في Synthetic.",
  "Reads the request limits of your Warp plan.":
    "يقرأ حدود الطلبات في خطة Warp الخاصة بك.",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "يقرأ استخدام الجلسة والاستخدام الأسبوعي في خطة Ollama Cloud الخاصة بك.",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "يقرأ الجلسات التي يسجّلها pi على هذا الحاسوب، مع أعداد رموزها.",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "يقرأ حد الإنفاق لمفتاح OpenRouter الخاص بك والأرصدة المتبقية في الحساب.",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "يقرأ سجل المهام الذي يسجّله Cline على هذا الحاسوب، مع أعداد الرموز والتكاليف.",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "يقرأ حصص الرموز لمؤسستك في Factory Droid المستضافة في أوروبا.",
  "Reads the token allowances of your Factory Droid organization.":
    "يقرأ حصص الرموز لمؤسستك في Factory Droid.",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "يقرأ حصة الاستخدام التي يبلغ عنها Pioneer لمفتاح API الخاص بك.",
  "Reads the usage allowances of your Devin plan.":
    "يقرأ حصص الاستخدام في خطة Devin الخاصة بك.",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "يقرأ الاستخدام الذي يسجّله Meta Muse في ملفاته على هذا الحاسوب.",
  "Reads the usage that Xal records in its files on this computer.":
    "يقرأ الاستخدام الذي يسجّله Xal في ملفاته على هذا الحاسوب.",
  "Reads the usage that Zcode records in its files on this computer.":
    "يقرأ الاستخدام الذي يسجّله Zcode في ملفاته على هذا الحاسوب.",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "يقرأ فترات الاستخدام في اشتراكك في OpenCode Go أو Go Plus.",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "يقرأ حصص BytePlus Coding Plan الخاصة بك عبر أداة سطر الأوامر BytePlus Ark المثبَّتة على هذا الحاسوب.",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "يقرأ أرصدة Qoder الخاصة بك عبر أداة سطر الأوامر Qoder المثبَّتة على هذا الحاسوب.",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "مسجَّل على هذا الجهاز بالمنطقة الزمنية المحلية. هذه ليست حصة حساب ولا فاتورة ولا حالة اشتراك.",
  "Reported usage":
    "الاستخدام المبلَّغ عنه",
  "Request allowance":
    "حصة الطلبات",
  "Requests used":
    "الطلبات المستخدمة",
  "Research remaining":
    "المتبقي من البحث",
  "Saved IDE allowance":
    "حصة IDE المحفوظة",
  "Saved bonus credits":
    "أرصدة المكافأة المحفوظة",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "الاتصال المحفوظ مقفل. افتح «الاتصالات» واختر «فتح قفل الاتصال المحفوظ».",
  "Saved credential belongs to another provider.":
    "بيانات الاعتماد المحفوظة تخص مزودًا آخر.",
  "Saved credits":
    "الأرصدة المحفوظة",
  "Saved provider credential could not be opened.":
    "تعذّر فتح بيانات اعتماد المزود المحفوظة.",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "الرمز المحفوظ يخص مزودًا آخر. أعد الاتصال في «الاتصالات».",
  "Saved token could not be opened. Replace it in Connections.":
    "تعذّر فتح الرمز المحفوظ. استبدله في «الاتصالات».",
  "Saved trial credits":
    "الأرصدة التجريبية المحفوظة",
  "Session":
    "الجلسة",
  "Shared weekly pool":
    "مجمّع أسبوعي مشترك",
  "Sign in to Claude Code on this device, then refresh here.":
    "سجّل الدخول إلى Claude Code على هذا الجهاز، ثم حدِّث هنا.",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "سجّل الدخول إلى Claude Code باشتراكك في Claude لقراءة حدود الاستخدام.",
  "Sign in to Cursor on this device, then try again.":
    "سجّل الدخول إلى Cursor على هذا الجهاز، ثم أعد المحاولة.",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "سجّل الدخول باستخدام BytePlus Ark CLI، ثم أعد الاتصال. لا يبدأ Tessaline عملية تسجيل دخول.",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "بعض فترات Factory مفقودة أو منتهية وقد حُذفت. لم تُستنتج حصة غير مستخدمة. يستخدم هذا الاتصال رمز وصول مُدخَلًا صراحةً؛ سجّل الدخول مجددًا في Droid عند انتهاء صلاحيته.",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "بعض حقول المزود غير متاحة لبيانات الاعتماد هذه. تُعرض القيم المتاحة.",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "الإنفاق هذا الشهر",
  "Student":
    "طالب",
  "Subscription":
    "الاشتراك",
  "Subscription credits":
    "أرصدة الاشتراك",
  "Team":
    "Team",
  "Team credit balance":
    "أرصدة الفريق المتاحة",
  "Team lifetime spend":
    "إجمالي إنفاق الفريق",
  "Team seat":
    "مقعد الفريق",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "تعذّر على Tessaline الاتصال بالمزود. تحقق من اتصالك بالإنترنت أو إعدادات VPN أو الخادم الوكيل، ثم أعد المحاولة.",
  "The BytePlus usage reader could not complete.":
    "تعذّر إكمال قارئ استخدام BytePlus.",
  "The ChatGPT account ID is not valid.":
    "معرّف حساب ChatGPT غير صالح.",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "ملف بيانات اعتماد Claude Code قابل للقراءة من مستخدمين آخرين. قيّد أذوناته قبل تفعيل الاستخدام المباشر.",
  "The Claude Code sign-in could not be checked.":
    "تعذّر التحقق من تسجيل الدخول إلى Claude Code.",
  "The Claude Code sign-in could not be read.":
    "تعذّرت قراءة تسجيل الدخول إلى Claude Code.",
  "The Claude Code sign-in format is not supported.":
    "تنسيق تسجيل الدخول إلى Claude Code غير مدعوم.",
  "The Claude Code sign-in is unexpectedly large.":
    "تسجيل الدخول إلى Claude Code كبير على نحو غير متوقع.",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "لا يمكن لرمز حساب Codex قراءة حدود الاشتراك. استبدله في «الاتصالات».",
  "The Codex app-server request could not be sent.":
    "تعذّر إرسال الطلب إلى خادم تطبيق Codex.",
  "The Codex app-server response exceeded the safe size limit.":
    "تجاوزت استجابة خادم تطبيق Codex حد الحجم الآمن.",
  "The Codex app-server returned an unsupported response.":
    "أعاد خادم تطبيق Codex استجابة غير مدعومة.",
  "The Codex quota lookup could not complete.":
    "تعذّر إكمال الاستعلام عن حصة Codex.",
  "The Codex token lookup could not complete.":
    "تعذّر إكمال الاستعلام عن رمز Codex.",
  "The Fireworks account ID is missing.":
    "معرّف حساب Fireworks مفقود.",
  "The Fireworks usage endpoint is invalid.":
    "نقطة نهاية استخدام Fireworks غير صالحة.",
  "The IDE configuration directory is unavailable.":
    "مجلد إعدادات IDE غير متاح.",
  "The IDE has not saved an AI Assistant quota.":
    "لم تحفظ IDE حصة AI Assistant.",
  "The IDE quota JSON is invalid.":
    "ملف JSON لحصة IDE غير صالح.",
  "The IDE quota XML is invalid.":
    "ملف XML لحصة IDE غير صالح.",
  "The IDE quota attribute cannot be decoded.":
    "تعذّر فك ترميز سمة حصة IDE.",
  "The IDE quota attribute is invalid.":
    "سمة حصة IDE غير صالحة.",
  "The IDE quota file exceeds the read limit.":
    "يتجاوز ملف حصة IDE حد القراءة.",
  "The IDE settings directory could not be inspected.":
    "تعذّر فحص مجلد إعدادات IDE.",
  "The IDE settings entry could not be inspected.":
    "تعذّر فحص عنصر إعدادات IDE.",
  "The Kiro database could not be configured.":
    "تعذّرت تهيئة قاعدة بيانات Kiro.",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "فشل طلب وحدة تحكم Model Studio. تحقق من تسجيل دخولك إلى وحدة التحكم ومن أذونات Coding Plan.",
  "The Qoder usage reader could not complete.":
    "تعذّر إكمال قارئ استخدام Qoder.",
  "The account token could not be removed.":
    "تعذّرت إزالة رمز الحساب.",
  "The account token could not be saved.":
    "تعذّر حفظ رمز الحساب.",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "انتهت صلاحية رمز الحساب أو لا يمكنه قراءة حدود الاشتراك. استبدله في «الاتصالات».",
  "The app location could not be read.":
    "تعذّرت قراءة موقع التطبيق.",
  "The application is exiting.":
    "التطبيق قيد الإغلاق.",
  "The billing date range is unavailable.":
    "نطاق تواريخ الفوترة غير متاح.",
  "The built-in provider catalog is unavailable.":
    "كتالوج المزودين المدمج غير متاح.",
  "The built-in provider request is invalid.":
    "طلب المزود المدمج غير صالح.",
  "The changed login setting could not be verified.":
    "تعذّر التحقق من إعداد تسجيل الدخول بعد تغييره.",
  "The command could not complete.":
    "تعذّر إكمال الأمر.",
  "The configuration directory is unavailable.":
    "مجلد الإعدادات غير متاح.",
  "The export could not be created in this folder.":
    "تعذّر إنشاء التصدير في هذا المجلد.",
  "The export could not be saved. The previous file was kept.":
    "تعذّر حفظ التصدير. احتُفظ بالملف السابق.",
  "The export dialog could not be opened.":
    "تعذّر فتح نافذة التصدير.",
  "The export format or size is invalid.":
    "تنسيق التصدير أو حجمه غير صالح.",
  "The home directory is unavailable.":
    "المجلد الرئيسي غير متاح.",
  "The import dialog could not be opened.":
    "تعذّر فتح نافذة الاستيراد.",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "تعذّرت قراءة قواعد بيانات Zcode المحلية أو أن مخطط الاستخدام فيها غير مدعوم.",
  "The local profile directory could not be opened.":
    "تعذّر فتح مجلد الملف الشخصي المحلي.",
  "The local provider directory is unavailable.":
    "مجلد المزود المحلي غير متاح.",
  "The local session directory could not be read.":
    "تعذّرت قراءة مجلد الجلسات المحلي.",
  "The local session directory nesting exceeds the scan limit.":
    "يتجاوز تداخل مجلد الجلسات المحلي حد الفحص.",
  "The local session entry could not be inspected.":
    "تعذّر فحص عنصر الجلسة المحلي.",
  "The local session entry could not be read.":
    "تعذّرت قراءة عنصر الجلسة المحلي.",
  "The local usage directory could not be read.":
    "تعذّرت قراءة مجلد الاستخدام المحلي.",
  "The local usage file could not be inspected.":
    "تعذّر فحص ملف الاستخدام المحلي.",
  "The local usage scan could not complete.":
    "تعذّر إكمال فحص الاستخدام المحلي.",
  "The login default could not be saved.":
    "تعذّر حفظ الإعداد الافتراضي لتسجيل الدخول.",
  "The login settings folder could not be created.":
    "تعذّر إنشاء مجلد إعدادات تسجيل الدخول.",
  "The login settings folder is unavailable.":
    "مجلد إعدادات تسجيل الدخول غير متاح.",
  "The official Codex app-server could not be started.":
    "تعذّر تشغيل خادم تطبيق Codex الرسمي.",
  "The preferences file could not be checked.":
    "تعذّر فحص ملف التفضيلات.",
  "The preferences file could not be opened.":
    "تعذّر فتح ملف التفضيلات.",
  "The preferences file could not be read.":
    "تعذّرت قراءة ملف التفضيلات.",
  "The preferences file exceeds 64 KiB.":
    "يتجاوز ملف التفضيلات 64 KiB.",
  "The preferences file is not UTF-8 JSON.":
    "ملف التفضيلات ليس JSON بترميز UTF-8.",
  "The previous shortcut could not be released. Try again.":
    "تعذّر تحرير الاختصار السابق. أعد المحاولة.",
  "The provider CLI returned an unsupported usage format.":
    "أعادت CLI المزود تنسيق استخدام غير مدعوم.",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "قاعدة بيانات تطبيق المزود كبيرة جدًا بحيث لا يمكن نسخها لقراءتها. افتح التطبيق وأغلقه مرة واحدة، ثم حاول مجددًا.",
  "The provider app's database could not be copied for reading. Try again.":
    "تعذّر نسخ قاعدة بيانات تطبيق المزود لقراءتها. حاول مجددًا.",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "تعذّر نسخ قاعدة بيانات تطبيق المزود لقراءتها: مجلد التشغيل الخاص بـ Tessaline ممتلئ أو غير قابل للكتابة.",
  "The provider app's database is damaged and cannot be read.":
    "قاعدة بيانات تطبيق المزود تالفة ولا يمكن قراءتها.",
  "The provider app's database is busy. Try again.":
    "قاعدة بيانات تطبيق المزود مشغولة. حاول مجددًا.",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "تعذّرت قراءة قاعدة بيانات تطبيق المزود: ملف بجانبها ليس ملفًا عاديًا.",
  "The provider access token is missing.":
    "رمز وصول المزود مفقود.",
  "The provider could not be reached. Check your connection and try again.":
    "تعذّر الوصول إلى المزود. تحقق من اتصالك وأعد المحاولة.",
  "The provider credential changed during refresh. Try again.":
    "تغيّرت بيانات اعتماد المزود أثناء التحديث. أعد المحاولة.",
  "The provider credential could not be saved.":
    "تعذّر حفظ بيانات اعتماد المزود.",
  "The provider did not respond in time. Check your connection and try again.":
    "لم يستجب المزود في الوقت المحدد. تحقق من اتصالك وأعد المحاولة.",
  "The provider is limiting requests.":
    "يفرض المزود حدًا على الطلبات.",
  "The provider is limiting requests. Wait for the retry time.":
    "يفرض المزود حدًا على الطلبات. انتظر حتى موعد إعادة المحاولة.",
  "The provider is limiting usage requests.":
    "يفرض المزود حدًا على طلبات الاستخدام.",
  "The provider is limiting usage requests. Wait for its retry time.":
    "يفرض المزود حدًا على طلبات الاستخدام. انتظر حتى موعد إعادة المحاولة الذي يحدده.",
  "The provider page could not be opened":
    "تعذّر فتح صفحة المزود",
  "The provider response could not be read.":
    "تعذّرت قراءة استجابة المزود.",
  "The provider response format is not supported.":
    "تنسيق استجابة المزود غير مدعوم.",
  "The provider response is unexpectedly large.":
    "استجابة المزود كبيرة على نحو غير متوقع.",
  "The provider returned no supported usage limits. No values have been invented.":
    "لم يُرجع المزود حدود استخدام مدعومة. لم تُختلق أي قيم.",
  "The provider returned no supported usage or balance data. No values were invented.":
    "لم يُرجع المزود بيانات استخدام أو رصيد مدعومة. لم تُختلق أي قيم.",
  "The provider returned no usage stream.":
    "لم يُرجع المزود أي تدفق استخدام.",
  "The provider usage command timed out.":
    "انتهت مهلة أمر الاستخدام لدى المزود.",
  "The provider usage reader could not start.":
    "تعذّر بدء قارئ استخدام المزود.",
  "The provider usage reader did not exit cleanly.":
    "لم ينتهِ قارئ استخدام المزود بشكل سليم.",
  "The provider usage reader did not finish.":
    "لم يكتمل قارئ استخدام المزود.",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "فشل قارئ استخدام المزود. افتح CLI الخاصة به وتحقق من تسجيل دخولك.",
  "The provider usage response could not be read.":
    "تعذّرت قراءة استجابة الاستخدام من المزود.",
  "The provider usage response has an unsupported format.":
    "تنسيق استجابة الاستخدام من المزود غير مدعوم.",
  "The provider usage response is too large.":
    "استجابة الاستخدام من المزود كبيرة جدًا.",
  "The provider usage stream could not be read.":
    "تعذّرت قراءة تدفق الاستخدام من المزود.",
  "The provider usage stream exceeds the read limit.":
    "يتجاوز تدفق الاستخدام من المزود حد القراءة.",
  "The saved IDE quota could not be opened.":
    "تعذّر فتح حصة IDE المحفوظة.",
  "The saved IDE quota could not be read.":
    "تعذّرت قراءة حصة IDE المحفوظة.",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "حصة IDE المحفوظة أقدم من 24 ساعة أو تحمل طابعًا زمنيًا في المستقبل. حدِّث AI Assistant في IDE.",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "انتهت فترة حصة IDE المحفوظة. حدِّث AI Assistant في IDE.",
  "The saved Kiro quota has an unsupported format.":
    "تنسيق حصة Kiro المحفوظة غير مدعوم.",
  "The saved account token changed during refresh. Try again.":
    "تغيّر رمز الحساب المحفوظ أثناء التحديث. أعد المحاولة.",
  "The saved account token could not be read.":
    "تعذّرت قراءة رمز الحساب المحفوظ.",
  "The saved login default could not be read.":
    "تعذّرت قراءة الإعداد الافتراضي المحفوظ لتسجيل الدخول.",
  "The saved provider credential could not be read.":
    "تعذّرت قراءة بيانات اعتماد المزود المحفوظة.",
  "The saved provider credential could not be removed.":
    "تعذّرت إزالة بيانات اعتماد المزود المحفوظة.",
  "The saved token has an invalid size. Replace it in Connections.":
    "حجم الرمز المحفوظ غير صالح. استبدله في «الاتصالات».",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "تعذّر التراجع عن تغيير الاختصار. أعد تشغيل Tessaline قبل تغيير المفاتيح مجددًا.",
  "The shortcut setting could not be changed.":
    "تعذّر تغيير إعداد الاختصار.",
  "The shortcut setting is unavailable.":
    "إعداد الاختصار غير متاح.",
  "The support export exceeds 64 KiB.":
    "يتجاوز تصدير الدعم 64 KiB.",
  "The system login setting could not be changed.":
    "تعذّر تغيير إعداد تسجيل الدخول في النظام.",
  "The system login setting could not be changed. Check your system permissions.":
    "تعذّر تغيير إعداد تسجيل الدخول في النظام. تحقق من أذونات النظام.",
  "The system login setting could not be checked.":
    "تعذّر فحص إعداد تسجيل الدخول في النظام.",
  "The system login setting could not be read.":
    "تعذّرت قراءة إعداد تسجيل الدخول في النظام.",
  "The system login setting could not be verified.":
    "تعذّر التحقق من إعداد تسجيل الدخول في النظام.",
  "The usage notification could not be queued.":
    "تعذّر وضع إشعار الاستخدام في قائمة الانتظار.",
  "The usage refresh could not complete.":
    "تعذّر إكمال تحديث الاستخدام.",
  "There are too many local usage files to read safely.":
    "ملفات الاستخدام المحلية أكثر من أن تُقرأ بأمان.",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "يحتاج رمز Codex هذا إلى معرّف حساب ChatGPT. أدخل معرّف الحساب مع رمز وصول OAuth الخاص به.",
  "This connection does not use a saved credential.":
    "لا يستخدم هذا الاتصال بيانات اعتماد محفوظة.",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "لا يمكن لبيانات الاعتماد هذه قراءة بيانات استخدام المزود. تحقق من أذوناتها أو استبدلها.",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "هذا هو الملف الشخصي الافتراضي للمزود. استخدم اتصاله أعلاه بدل إضافته مرتين.",
  "This local provider has no usage reader.":
    "ليس لهذا المزود المحلي قارئ استخدام.",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "لا يبلغ هذا المقعد الذي تديره المؤسسة عن حصة شخصية بالنسبة المئوية. لا تُطلب فوترة المؤسسة.",
  "This provider has no CLI usage reader.":
    "ليس لهذا المزود قارئ استخدام عبر CLI.",
  "This provider has no verified usage mapper.":
    "ليس لهذا المزود مطابق استخدام موثَّق.",
  "This provider's read-only integration is still under review.":
    "تكامل هذا المزود للقراءة فقط لا يزال قيد المراجعة.",
  "This shortcut could not be registered. Choose another combination.":
    "تعذّر تسجيل هذا الاختصار. اختر تركيبة أخرى.",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "قد يظهر هذا المجمّع الأسبوعي في Cursor أيضًا. يُعرض منفصلًا ولا يُضاف إلى حصة مجمَّعة.",
  "Today":
    "اليوم",
  "Too many IDE settings directories to inspect safely.":
    "مجلدات إعدادات IDE أكثر من أن تُفحص بأمان.",
  "Too many local session files to scan safely.":
    "ملفات الجلسات المحلية أكثر من أن تُفحص بأمان.",
  "Too many session directories to scan safely.":
    "مجلدات الجلسات أكثر من أن تُفحص بأمان.",
  "USD balance":
    "الرصيد بالدولار الأمريكي",
  "Unknown additional provider":
    "مزود إضافي غير معروف",
  "Unknown model":
    "نموذج غير معروف",
  "Unknown provider page":
    "صفحة مزود غير معروفة",
  "Unknown saved connection.":
    "اتصال محفوظ غير معروف.",
  "Unsupported language":
    "لغة غير مدعومة",
  "Usage history could not be read.":
    "تعذّرت قراءة سجل الاستخدام.",
  "User bonus credits remaining":
    "أرصدة المكافأة المتبقية للمستخدم",
  "Uses installed BytePlus Ark CLI":
    "يستخدم BytePlus Ark CLI المثبَّتة",
  "Uses installed Qoder CLI":
    "يستخدم Qoder CLI المثبَّتة",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "يبلغ Venice أن الوصول إلى API غير مسموح به حاليًا.",
  "Web searches":
    "عمليات البحث على الويب",
  "Weekly":
    "أسبوعي",
  "Yesterday":
    "أمس",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "لا يمكن لتسجيل دخولك إلى Claude Code قراءة حدود الاستخدام. سجّل الدخول مجددًا في Claude Code بحسابك في Claude.",
  "Your Claude Code sign-in has expired.":
    "انتهت صلاحية تسجيل دخولك إلى Claude Code.",
  "Your Codex account token expired. Replace it in Connections.":
    "انتهت صلاحية رمز حسابك في Codex. استبدله في «الاتصالات».",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "تغيّر تسجيل دخولك إلى Codex. حدِّث مجددًا لقراءة الحساب الحالي.",
  "Your home directory could not be checked.":
    "تعذّر فحص مجلدك الرئيسي.",
  "Your home directory could not be found.":
    "تعذّر العثور على مجلدك الرئيسي.",
  "Your local sign-in could not be read.":
    "تعذّرت قراءة تسجيل دخولك المحلي.",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "تغيّر تسجيل دخولك لدى المزود. حدِّث مجددًا لقراءة الحساب الحالي.",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "لا يمكن لتسجيل دخولك قراءة حدود الاستخدام. سجّل الدخول مجددًا باستخدام تطبيق المزود.",
  "Your sign-in has expired. Sign in again using the provider app.":
    "انتهت صلاحية تسجيل دخولك. سجّل الدخول مجددًا باستخدام تطبيق المزود.",
  "Zed access token":
    "رمز وصول Zed",
  "Zed user ID":
    "معرّف مستخدم Zed",
};
