import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

export const ja: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d}日${h}時間`,
      hoursMinutes: (h: string, m: string) => `${h}時間${m}分`,
      minutes: (m: string) => `${m}分`,
    },
    units: {
      days: (n: number) => plural(n, { other: `${formatNumber(n)}日` }),
      hours: (n: number) => plural(n, { other: `${formatNumber(n)}時間` }),
      minutes: (n: number) => plural(n, { other: `${formatNumber(n)}分` }),
      seconds: (n: number) => plural(n, { other: `${formatNumber(n)}秒` }),
      tokens: (count: number, text: string) => plural(count, { other: `${text}トークン` }),
    },
    reset: {
      unavailable: "リセット時刻不明",
      due: "まもなくリセット",
      dueRefresh: "まもなくリセット · 更新して確認",
      at: (time: string) => `${time}にリセット`,
      in: (duration: string) => `${duration}後にリセット`,
      startsOnFirstUse: "初回使用時に開始",
    },
    percentLeft: (n: string) => `残り${n}%`,
    percentUsed: (n: string) => `${n}%使用`,
    cachedSuffix: "（キャッシュ）",
    subscriptionPlan: "サブスクリプション",
    unavailable: "利用不可",
    unofficial: "非公式",
    cursorUnofficial:
      "Cursorが公開していない非公式のエンドポイントを使用しています。Cursorの承認は受けておらず、予告なく変更または停止される可能性があります。",
    notAffiliated: "TessalineはAnthropic、OpenAI、Anysphere（Cursor）とは提携しておらず、承認も受けていません。",
    claudeLive: "ライブ使用状況は、Claude Codeのサインイン情報を使ってAnthropicに現在のセッションと週間の上限を問い合わせます。",
    claudeLocal: "Claudeにはこのコンピューターに記録された使用履歴が表示されます。",
    done: "完了",
    cancel: "キャンセル",
    closeDialog: "ダイアログを閉じる",
    errors: {
      readFailed: "使用状況を読み込めませんでした。更新してみてください。",
      unreadableUsage: "使用量の上限を読み込めませんでした。",
      historyReadFailed: "記録済みのローカル履歴を読み込めませんでした。",
      unsupportedSnapshot: "プロバイダーからサポートされていない形式の使用状況が返されました。",
      malformedReply: "デスクトップアプリから読み取れない応答が返されました。",
      desktopUnavailable: "Tessaline のデスクトップアプリに接続できません。",
      lookupTimeout: "使用状況の取得に時間がかかりすぎました。もう一度更新してください。",
    },
    language: {
      heading: "言語",
      description: "ここで言語を選ばない限り、Tessalineはシステムの言語に従います。",
      system: "システムの言語",
      systemWith: (name: string) => `システムの言語（${name}）`,
    },
  },
  panel: {
    checkingLocal: "ローカルの接続を確認中…",
    navigation: "パネルのナビゲーション",
    content: "パネルの内容",
    pages: {
      overview: "概要",
      costs: "コスト",
      connections: "接続",
      help: "ヘルプ",
      settings: "設定",
    },
    titles: {
      overview: "概要",
      costs: "コスト",
      connections: "接続",
      settings: "設定",
      help: "Tessalineについて",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `${name}の詳細`,
    demoBadge: "デモ",
    refreshUsage: "使用状況を更新",
    readingProvider: (name: string) => `${name}を読み込み中…`,
    defaultProfile: "既定のプロファイル",
    badges: {
      localHistory: "ローカル履歴",
      cachedQuotas: "キャッシュ済みの利用枠",
      reading: "読み込み中…",
      rateLimited: "レート制限中",
      signIn: "サインイン",
      unavailable: "利用不可",
    },
    overview: {
      empty: "利用枠をいつでも確認できます。",
      chooseProviders: "プロバイダーを選択",
      sampleSpend: "本日のサンプル支出",
      lowAllowances: "残りわずかの利用枠",
      otherAccounts: (n: string) => `ほかのアカウント（${n}）`,
    },
    providerPage: {
      notConnected: "このプロバイダーは接続されていません。",
      connectionOptions: "接続オプション",
      localAccount: "ローカルアカウント",
    },
    footer: {
      options: (version: string) => `Tessaline ${version}のオプション`,
      optionsTitle: "Tessalineのオプション",
      nextUpdate: (n: string) => `${n}分後に更新`,
      nextUpdateLabel: (n: string) => `${n}分後に更新、今すぐ更新する`,
      updateTitle: (status: string) => `${status}。クリックすると今すぐ更新します。`,
    },
    status: {
      sampleData: "サンプルデータのみ",
      scanned: (time: string) => `${time}にスキャン`,
      recordedHistory: "記録済みのローカル履歴",
      cachedFrom: (time: string) => `${time}のキャッシュ`,
      fetched: (time: string) => `${time}に取得`,
      updated: (time: string) => `${time}に更新`,
      rateLimited: "使用状況の取得がレート制限中",
      readingUsage: "使用状況を読み込み中…",
      usageUnavailable: "使用状況を取得できません",
      connectToRefresh: "接続すると更新できます",
      withRetry: (status: string, wait: string) => `${status}。${wait}後に使用状況を再取得します`,
    },
    menu: {
      label: "オプション",
      refreshNow: "今すぐ更新",
      connections: "接続",
      settings: "設定",
      github: "GitHub",
      quit: "Tessalineを終了",
    },
    messages: {
      settingsNotSaved: "このデバイスに設定を保存できませんでした。",
      menuBarFailed: "トレイの使用状況を更新できませんでした。",
      repositoryFailed: "リポジトリを開けませんでした。",
      quitFailed: "Tessalineを終了できませんでした。",
      preferencesReset: "環境設定をリセットしました。接続、アラート、同意は保持されています。",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label} 残り${percent}%`,
      readingUsage: "使用状況を読み込み中…",
      unavailable: "使用状況を取得できません",
      recordedHistory: "記録済みのローカル履歴",
      chooseProviders: "設定でプロバイダーを選択してください",
      demoPrefix: "デモ · ",
    },
    costs: {
      rangeGroup: "コストの期間",
      ranges: { Today: "今日", Yesterday: "昨日", "30 Days": "30日間" },
      totalLabel: (range: string, money: string) => `${range}の推定API換算額：${money}`,
      demoTotalLabel: (range: string, money: string) => `${range}のシミュレーションコスト：${money}`,
      caption: "推定API換算額",
      demoCaption: "サンプルの支出",
      currency: "USD",
      pricedOnly: "合計には価格が判明しているプロバイダーのみが含まれます。",
      noPricedUsage: "この期間に価格が判明している使用量はありません。",
      illustrative: "説明用のサンプルデータ",
      fromTokens: "記録済みのトークン使用量から算出",
      demoEmpty: "プロバイダーを有効にするとコストをプレビューできます。",
      empty: "推定API換算額はまだありません",
      emptyDetail: "APIの推定には、モデル価格が判明しているトークン使用量の記録が必要です。",
      byProvider: "プロバイダー別",
      footnote: "記録済みのトークンを標準のAPI料金で換算したものです。請求額やサブスクリプション料金ではありません。",
      demoFootnote: "USDでのシミュレーション支出です。実際の請求額ではありません。",
      additionalNote:
        "その他のプロバイダーが報告する残高と支出は各プロバイダーの詳細に表示され、このローカルのトークン換算額には含まれません。",
      priced: "価格あり",
      notPriced: "価格なし",
      reading: "読み込み中…",
      unavailable: "利用不可",
      readingNote: "記録済みの使用量を読み込み中…",
      readFailed: "記録済みのローカル履歴を読み込めませんでした。更新してみてください。",
      noHistory: "この期間のトークン履歴は記録されていません。",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "AIの利用枠がひと目でわかる",
      lead:
        "TessalineはAIコーディングの利用枠がどれだけ残っているかを表示します。セッション・週間・月間の期間、リセット時刻、ペースを、ご自身のサインイン情報とローカルファイルから読み取ります。",
      connectHeading: "アカウントを接続",
      connectBody:
        "Tessalineが読み取るプロバイダーと方法を選びます。ローカルのサインイン情報と履歴、またはご自身で用意したアカウントトークンを使えます。",
      manageConnections: "接続を管理",
      legalHeading: "法的情報",
      version: (version: string, build: string, summary: string) => `バージョン${version}（${build}）· ${summary}`,
      licenseSummary: "個人利用は無料",
      viewLicense: "ライセンスを表示",
      resetPreferences: "環境設定をリセット",
    },
    dialogs: {
      licenseTitle: "ライセンスと通知",
      licenseIntro: "ライセンス、プライバシー情報、およびTessalineに含まれるコンポーネントの通知です。",
      resetTitle: "環境設定をリセットしますか？",
      resetIntro:
        "表示に関する環境設定が既定値に戻ります：テーマ、使用量の表示方法、更新間隔、リセットタイマー、時刻の形式、履歴の期間、ペース、レイアウト、プロバイダーの順序、トレイの選択。接続、ローカルプロファイル、アラート、通知、キーボードショートカット、言語、同意は保持されます。",
      resetConfirm: "環境設定をリセット",
    },
  },
  provider: {
    discoveryFailed: "ローカルの接続を確認できませんでした。更新してもう一度お試しください。",
    plans: {
      localHistory: "ローカル履歴",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${cached ? "キャッシュ済み：" : ""}${name} ${label}の${remaining ? "残量" : "使用量"}`,
      critical: "利用枠がほとんど残っていません",
      low: "利用枠が残りわずか",
      available: "利用枠に余裕あり",
      paceText: (y: string) => `リセットまでに${y}%使用`,
      pace: (text: string) => `現在のペース：${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join("。"),
      paceTitle: (e: string) => `この期間の${e}%が経過しました。これまでの平均使用ペースが続くと仮定しています。`,
    },
    heading: {
      expand: (label: string) => `${label}の概要カードを展開`,
      collapse: (label: string) => `${label}の概要カードを折りたたむ`,
      expandTitle: "カード全体を表示",
      collapseTitle: "メーターをコンパクトな行で表示",
    },
    links: {
      status: "ステータス",
      usage: "使用状況ダッシュボード",
      openFailed: "プロバイダーのページを開けませんでした。",
    },
    health: {
      summary: "状態",
      label: "接続の状態",
      lastAttempt: "最終試行",
      lastSuccess: "最終成功",
      nextCheck: "次回の確認",
      refresh: "この接続を更新",
    },
    subscriptionStatus: {
      label: "Claudeのサブスクリプションの状態",
      heading: "サブスクリプションの状態を取得できません",
      body: "ローカル履歴からはプランが有効か一時停止中かを判断できません。使用状況ダッシュボードでClaudeアカウントを確認してください。",
    },
    local: {
      detailNote:
        "TessalineはClaude Codeのローカルログからトークン数を読み取ります。Claudeのサインイン情報は読み取らず、Anthropicにも接続しません。",
      reading: "記録済みのClaude Code履歴を読み込み中…",
      none: "このローカルプロファイルにはClaude Codeの記録済みアクティビティがまだありません。",
      today: (count: number, text: string) => plural(count, { other: `ローカル履歴のみ · 今日${text}トークン` }),
      todayNotRecorded: "ローカル履歴のみ · 今日は未記録",
    },
    quota: {
      readingLimits: "上限を読み込み中…",
      unavailableWithHistory: "ライブの利用枠を取得できません。このプロバイダーを開くと、記録済みのデバイスのアクティビティを確認できます。",
      unavailable: "ライブの利用枠を取得できません。",
      readingLive: "ライブの利用枠を読み込み中",
      liveUnavailable: "ライブの利用枠を取得できません",
      rateLimited: "レート制限中",
      reading: "読み込み中…",
      unavailableCaption: "利用不可",
      resetUnavailable: "リセット時刻不明",
      paused: (wait: string) => `使用状況の取得を一時停止中。${wait}後に再試行します。`,
      requestsLimited: "使用状況のリクエストがレート制限されています。",
      renew: (name: string) => `上限を確認するには${name}に再度サインインしてください。`,
      codexCliMissing: "公式のCodex CLIがインストールされていません。npm install -g @openai/codex でインストールしてから、更新してください。",
      tooLong: "使用状況の取得に時間がかかりすぎました。もう一度更新してください。",
      tryRefreshing: "ライブの上限を取得できません。更新してみてください。",
      connect: "接続",
      waiting: "待機中",
      retry: "再試行",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "使用状況の確認がレート制限されています。" : ""}${time}にキャッシュした利用枠。${
          wait !== undefined ? `${wait}後に自動で再試行します。` : rateLimited ? "自動で再試行します。" : "更新できません。"
        }`,
    },
    moreLimits: (n: string) => `その他の上限（${n}）`,
    lastChecked: (time: string) => `最終確認：${time}`,
    extraUsage: {
      label: "Claudeの追加使用量",
      heading: "追加使用量",
      spent: "支出",
      monthlyLimit: "月間上限",
      notReported: "報告なし",
      note: "プロバイダーが報告するアカウントの追加使用量です。トークン換算のコストとは別です。",
      noCurrency: "通貨や単位の情報がないため、金額は推定していません。",
    },
    codex: {
      unlimited: "無制限",
      credits: (n: number) => plural(n, { other: `${formatNumber(n, { maximumFractionDigits: 2 })}クレジット` }),
      noCredits: "利用できるクレジットはありません",
      balanceUnknown: "利用可能 · 残高不明",
      includedUsage: "プランに含まれる使用量",
      available: "利用可能",
      notAvailable: "利用不可",
      rateLimitResets: "レート制限のリセット",
      resetsAvailable: (n: number) => plural(n, { other: `${formatNumber(n)}回利用可能` }),
      creditsRow: "クレジット",
      cachedLabel: "キャッシュ済みのCodexサブスクリプションの詳細",
      label: "Codexサブスクリプションの詳細",
      cachedSummary: "キャッシュ済みのサブスクリプションの詳細",
      summary: "サブスクリプションの詳細",
      unavailableSuffix: " · 利用不可",
      plan: "プラン",
      connection: "接続",
      accountToken: "アカウントトークン",
      localSignIn: "ローカルのCodexサインイン",
      cachedAt: "キャッシュ日時",
      updated: "更新日時",
      note: "プランに含まれる使用量、クレジット、リセットはCodexから取得します。請求額と更新日は提供されません。下のトークン履歴はこのデバイスの分です。別のモデルプロバイダーが明示されたセッションは除外されます。プロバイダー情報のない古いログはデバイスの使用量であり、確認済みのサブスクリプション請求ではありません。",
    },
    activity: {
      tokenOnly:
        "アカウントトークンで接続中です。サブスクリプションの上限はプロバイダーから取得し、ローカル履歴とサインインファイルは読み取りません。",
      cursor: "Cursorのトークン履歴はローカルに記録されません。月間の利用枠のみ表示できます。",
      today: "今日",
      yesterday: "昨日",
      lastDays: (n: number) => plural(n, { other: `過去${formatNumber(n)}日間` }),
      reading: "記録済みのローカル使用量を読み込み中…",
      readFailed: "記録済みのローカル履歴を読み込めませんでした。更新してみてください。",
      none: "このローカルプロファイルには記録済みのアクティビティがありません。",
    },
    sample: {
      spending: (name: string) => `${name}のサンプル支出`,
      lastThirty: "過去30日間",
      trend: "使用量の推移",
      chart: (name: string) => `${name}の14日間のシミュレーション支出`,
      note: "説明用 · サンプルデータ",
    },
    history: {
      label: "記録済みのデバイスのアクティビティ",
      since: (day: string) => `${day}以降`,
      lastDays: (n: number) => plural(n, { other: `過去${formatNumber(n)}日間` }),
      notRecorded: "未記録",
      noRecords: "記録なし",
      tokens: (count: number, text: string) => plural(count, { other: `${text}トークン` }),
      withCost: (money: string, value: string) => `約${money} · ${value}`,
      recordedTokens: (count: number, text: string) => plural(count, { other: `記録済み${text}トークン` }),
      recordedWithCost: (count: number, text: string, money: string) =>
        plural(count, { other: `記録済み${text}トークン、推定API換算額${money}` }),
      excludes: (n: number) => plural(n, { other: `価格不明のモデルの${formatNumber(n)}トークンは含みません。` }),
      unpricedModels: "価格不明のモデル",
      unknownModel: "不明なモデル",
      trend: "使用量の推移",
      bar: (label: string, n: number) => plural(n, { other: `${label}：${formatNumber(n)}トークン` }),
      barPartial: (recorded: number, size: number) =>
        plural(size, { other: `（${formatNumber(size)}日中${formatNumber(recorded)}日記録）` }),
      barUnrecorded: (label: string) => `${label}：未記録`,
      range: (first: string, last: string) => `${first}～${last}`,
      chartEmpty: (days: number) => plural(days, { other: `過去${formatNumber(days)}日間にトークン使用量の記録はありません` }),
      chartSince: (day: string, tokens: number, n: number) =>
        plural(n, {
          other: `${day}以降のトークン使用量の記録：${formatNumber(tokens)}トークン。それ以前の${formatNumber(n)}日は未記録`,
        }),
      chartOver: (days: number, tokens: number) =>
        plural(days, { other: `過去${formatNumber(days)}日間のトークン使用量の記録：${formatNumber(tokens)}トークン` }),
      models: "モデル別の使用量",
      noModels: "モデルのアクティビティは記録されていません。",
      moreModels: (n: number) => plural(n, { other: `ほか${formatNumber(n)}モデル` }),
      share: (x: string) => `${x}%`,
      priced: "推定API換算額 · このデバイス",
      unpricedSummary: "このデバイスで記録",
      partial: "一部",
      note: {
        scope: "このプロファイル内のすべてのサインインのローカルセッションログです。ほかのデバイスと記録されていないアクティビティは含みません。",
        partial: "一部のログを含められませんでした。",
        unrecorded: (u: number) =>
          plural(u, {
            other: `この期間のうち${formatNumber(u)}日はローカルログがないため、ゼロではなく未記録として表示しています。`,
          }),
        claudeRetention:
          "Claude Codeはローカルのトランスクリプトを既定で30日間保持する（cleanupPeriodDays）ため、それより前の日は通常記録されていません。",
        estimate: "金額は標準のグローバルAPI料金でトークンを換算した推定値であり、サブスクリプション料金や請求額ではありません。",
        rateTable: (day: string) => `料金表の更新日：${day}。`,
        codexRates:
          "キャッシュ入力の割引と、対応するリクエスト単位のロングコンテキスト料金は含みます。速度ティアの倍率とキャッシュ書き込み料金は含みません。",
        fastMode: "高速モードは、Fable 5.2、Mythos 5.2、Opus 5.5、Opus 5、Opus 4.8で公表されている2倍の料金で換算しています。",
        excluded: "ツール料金、地域別の割増料金、過去の価格、割引は含みません。",
        claudeCacheWrites: "キャッシュ書き込みは記録された保持期間、指定がなければ5分で換算しています。",
        unpricedLeftOut: "価格不明のモデルのトークンは金額に含みません。",
        scanned: (time: string) => `${time}にスキャン。`,
      },
    },
    exports: {
      heading: "履歴とエクスポート",
      window: "記録する履歴の期間",
      days: (n: number) => plural(n, { other: `${formatNumber(n)}日` }),
      csv: "CSVをエクスポート",
      json: "JSONをエクスポート",
      csvNeedsHistory: "CSVのエクスポートには、Claude CodeまたはCodexのトークン履歴の記録が必要です。",
      cursorJsonOnly:
        "Cursorのトークン履歴はローカルに記録されないため、CursorはJSONのエクスポートにのみ月間の利用枠とともに含まれます。",
      about:
        "CSVは記録された日と接続ごとに1行で、表計算ソフト向けです。JSONにはさらに対象範囲、各日の記録の有無、各カードの利用枠の値が含まれます。ローカルログのない日はゼロではなく未記録としてエクスポートされ、金額は請求額ではなくAPI換算の推定値です。",
      cancelled: "エクスポートをキャンセルしました。",
      created: "エクスポートしました。個人情報が含まれる場合は取り扱いに注意してください。",
      failed: "エクスポートを保存できませんでした。もう一度お試しください。",
    },
    warnings: {
      named: (name: string, text: string) => `${name}：${text}`,
      unlock: "保存済みの接続のロックを解除",
      usageFailed: "使用状況を取得できませんでした",
      historyFailed: "履歴を取得できませんでした",
      exhausted: (label: string) => `${label}を使い切りました`,
      cached: "キャッシュの使用状況",
      future: "使用状況の時刻が未来になっています",
      outOfDate: "使用状況が古くなっています",
      resetDue: (label: string) => `${label}のリセット時刻を過ぎています`,
      providerWarning: "プロバイダーから警告があります",
    },
  },
  connections: {
    accountTokenLabel: "アカウントトークン",
    resumeConnection: "接続を再開",
    verifyingConnection: (name: string) => `${name} · 保存済みの接続を確認中`,
    disconnectNamed: (name: string) => `${name}との接続を解除`,
    connectNamed: (name: string) => `${name}に接続`,
    connect: "接続",
    disconnect: "接続解除",
    switchToProfile: "プロファイルを使いトークンを削除",
    useLocalProfile: "ローカルプロファイルを使用",
    exploreSample: "サンプルデータを見る",
    finishRemoving: "保存済みのキーの削除を完了",
    replaceToken: "トークンを置き換え",
    replaceTokenNamed: (name: string) => `${name}のトークンを置き換え`,
    orderSaveFailed: "プロバイダーの順序を保存できませんでした。",
    moved: (name: string, i: string, n: string) => `${name}を${n}件中${i}番目に移動しました。`,
    reorder: (name: string) => `${name}を並べ替え`,
    reorderTitle: "ドラッグして並べ替えるか、フォーカスして上下の矢印キーを使います",
    core: {
      rows: "組み込みのプロバイダー",
      state: {
        sampleEnabled: "サンプルデータ有効",
        notConnected: "未接続",
        localAccountsConnected: (n: number) => plural(n, { other: `ローカルアカウント${formatNumber(n)}件を接続済み` }),
        localHistory: "接続済み · ローカル履歴",
        readingLocalHistory: "ローカル履歴を読み込み中…",
        localProfile: "ローカルプロファイルを選択済み",
        rateLimitedCached: "レート制限中（キャッシュ）",
        cachedQuotas: "キャッシュ済みの利用枠",
        connectedWithToken: "アカウントトークンで接続済み",
        connected: "接続済み",
        readingLimits: "サブスクリプションの上限を読み込み中…",
        tokenNeedsAttention: "アカウントトークンの確認が必要です",
        tokenSelected: "アカウントトークンを選択済み",
        localProfileRateLimited: "ローカルプロファイルを選択済み · レート制限中",
      },
      connectIntro: {
        claude: "このデバイスのClaude Codeプロファイルを使用します。",
        codex: "このデバイスにインストールされているCodex CLIを使用します。",
        cursor: "このデバイスのCursorデスクトップアプリのサインインを使用します。",
      },
      connectDetail: {
        claude: "ライブのClaude使用状況を有効にするまで、セッションと週間のライブ上限はオフです。",
        codex: "TessalineはプロファイルフォルダーからCodexのサインイン情報を読み取り、OpenAIにプランの上限を問い合わせます。",
        cursor: "TessalineはデスクトップアプリのローカルデータからCursorのサインイン情報を読み取り、Cursorにプランの使用状況を問い合わせます。",
      },
      previewTitle: "デスクトップアプリで接続してください。",
      previewNote: "このブラウザープレビューではローカルのサインイン情報を読み取れません。サンプルデータでTessalineの表示を確認できます。",
      removeTokenFailed: "保存済みのトークンを削除できませんでした。もう一度接続を解除してください。",
      noLocalProfile: "ローカルプロファイルが見つかりませんでした。アカウントトークンは選択されたままです。",
      advancedToken: "詳細：代わりにアカウントトークンを使用",
      about: "接続について",
      aboutBody:
        "Tessalineは、このコンピューターで既に使っているサインイン情報で各プロバイダーを読み取ります。アカウントトークンとプロバイダーのキーはキーリングに保管され、プロバイダー以外には一切送信されません。",
      aboutPreview: "デスクトップアプリでは、Tessalineはこのコンピューターで既に使っているサインイン情報で各プロバイダーを読み取ります。",
      descriptions: {
        claude: "記録済みのローカル履歴",
        claudeLive: "セッションと週間の上限 · 記録済みのローカル履歴",
        codex: "セッションと週間の上限 · 記録済みのローカル履歴",
        cursor: "プランに含まれる使用量と従量課金の支出",
      },
      demoNote: "サンプルデータを表示しています。プロバイダーに接続するとご自身の使用状況を読み取れます。",
      signInsNote: "接続には、このコンピューターにあるプロバイダーのアプリのサインイン情報を使用します。",
      claudeLiveNote: "Claudeのライブ使用状況がオンです：TessalineはAnthropicにセッションと週間の上限を問い合わせます。",
      claudeLocalNote: "ライブ使用状況を有効にするまで、Claudeにはこのコンピューターに記録された履歴が表示されます。",
    },
    claudeAccess: {
      enable: "Claudeのライブ使用状況を有効にする",
      historyOnly: "履歴のみ使用",
      confirm: "ライブ使用状況を有効にする",
      intro: "TessalineはClaude Codeのサインイン情報を使って、Anthropicに現在のセッションと週間の上限を問い合わせることができます。",
      note: "いつでもローカル履歴に戻せます。",
    },
    token: {
      accessToken: "アカウントのアクセストークン",
      accountId: "ChatGPTアカウントID（任意）",
      accountIdPlaceholder: "可能な場合はアクセストークンから自動検出",
      intro: (name: string) => `このコンピューターで${name}にサインインしていない場合は、アカウントトークンを使用します。`,
      codexNote: "ChatGPTのサインインのアクセストークンを貼り付けてください。",
      cursorNote:
        "Cursorのサインインのセッショントークンを貼り付けてください。cursor.comにサインインした後、ブラウザーがcursor.com用に保存するCookie「WorkosCursorSessionToken」の値です。",
      unsupported: "アカウントトークンは公式のインターフェイスではなく、使えなくなる可能性があります。",
      storage: "トークンは設定ではなくキーリングに保管されます。",
      submit: "トークンで接続",
      checking: "トークンを確認中…",
      failed: "トークンで接続できませんでした。もう一度お試しください。",
    },
    profiles: {
      heading: "複数のローカルアカウント",
      added: (n: number) => plural(n, { other: `${formatNumber(n)}件追加済み` }),
      intro: "別のローカルプロファイルフォルダーを追加すると、同じプロバイダーの2つ目のアカウントを監視できます。",
      folders: "各フォルダーはホームフォルダー内のプロファイルフォルダーである必要があり、プロバイダーの既定のフォルダーは使えません。",
      provider: "プロバイダー",
      label: "アカウントのラベル",
      labelPlaceholder: "個人用アカウント",
      directory: "ローカルプロファイルのディレクトリ",
      directoryPlaceholder: "ローカルプロファイルの絶対パス",
      add: "ローカルアカウントを追加",
      checking: "プロファイルを確認中…",
      previewRefused: "ローカルアカウントはデスクトップアプリで追加してください。ブラウザープレビューではローカルプロファイルを読み取れません。",
      failed: "このローカルプロファイルに接続できませんでした。",
      duplicate: "このローカルプロファイルは既に接続されています。",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: "（一時停止中）",
      pausedForToken: "（トークン接続のため一時停止中）",
      activate: "プロファイルを有効にする",
      remove: "削除",
      removeNamed: (label: string) => `${label}を削除`,
    },
    keychain: {
      unlock: "保存済みの接続のロックを解除",
      unlockShort: "ロック解除",
      unlockNamed: (name: string) => `${name}の保存済みの接続のロックを解除`,
      title: (name: string) => `${name}の接続のロックを解除`,
      intro: "この保存済みの接続はキーリングでロックされています。",
      continueNote: "続行し、デスクトップがキーリングのロック解除を求めたらアクセスを許可してください。",
      allowNote: "Tessalineが読み取るのはこの保存済みの接続だけです。",
      continue: "キーリングのロックを解除",
      waiting: "キーリングを待っています…",
      refused: "キーリングへのアクセスが許可されませんでした。保存済みの接続は変更されていません。",
      needsPermission: "この保存済みの接続を読み取るにはキーリングの許可が必要です。",
    },
    additional: {
      heading: "その他のプロバイダー",
      intro: "ほかに使っているAIプロバイダーに接続します。それぞれ自身の使用状況だけを読み取ります。",
      search: "プロバイダーを検索",
      filter: "プロバイダーを絞り込む",
      filters: { all: "すべて", connected: "接続済み", attention: "要確認", api: "API", local: "ローカルファイル", cli: "CLI" },
      noMatch: "一致するプロバイダーはありません。",
      reading: "使用状況を読み込み中…",
      attention: "要確認",
      replaceKey: (name: string) => `${name}のキーを置き換え`,
      replaceKeyTitle: "キーを置き換え",
      disconnecting: "接続を解除中…",
      removeFailed: "プロバイダーの認証情報を削除できませんでした。もう一度接続を解除してください。",
      other: "リクエストのあったその他のプロバイダー",
      otherIntro: "Tessalineはこれらのプロバイダーをまだ読み取れません。",
      trackingUnavailable: "追跡できません",
      openDashboard: (name: string) => `${name}のダッシュボードを開く`,
      openDashboardTitle: "ダッシュボードを開く · 追跡できません",
      dashboardFailed: "プロバイダーのダッシュボードを開けませんでした。",
      localAccess: "Tessalineはこのコンピューター上のこのプロバイダーのファイルを読み取ります。ネットワークには何も送信しません。",
      cliAccess: (name: string) => `Tessalineはインストール済みの${name}コマンドラインツールを実行して使用状況を読み取ります。`,
      apiAccess: (hosts: string) => `読み取り専用のリクエストを${hosts}に送信します。`,
      label: "アカウントのラベル",
      acknowledge: "このプロバイダーへの読み取り専用の使用状況の接続を許可します。",
      localStorage: "キーは保存されません。",
      cliStorage: "キーは保存されません。サインイン情報はツール自身が管理します。",
      apiStorage: "キーは設定ではなくキーリングに保管されます。",
      checking: "プロバイダーを確認中…",
      failed: "このプロバイダーに接続できませんでした。",
      amounts: (name: string) => `${name}が報告した金額`,
      readingNamed: (name: string) => `${name}の使用状況を読み込み中…`,
      cachedFrom: (time: string) => `${time}にキャッシュした使用状況です。`,
      cachedExpired: "キャッシュした値の有効期限が切れています。",
      reportedBy: (name: string, time: string) =>
        `${name}からの報告 · ${time}。残高とクレジットはローカルのトークン換算額とは別です。`,
      dashboard: "使用状況ダッシュボード",
      retry: "再試行",
    },
    legal: {
      title: "接続する前に",
      intro:
        "Tessalineは、このコンピューターで既に使っているサインイン情報でAIの利用枠を読み取ります。まずライセンスとプライバシー情報をお読みください。",
      agree: "個人利用ライセンスに同意し、プライバシー情報を読みました。",
      accept: "同意して続行",
      quit: "終了",
      quitFailed: "トレイメニューからTessalineを終了してください。",
      license: "ライセンス全文を読む",
      privacy: "プライバシーとローカルデータ",
      notices: "サードパーティのライセンスとソースへのリンク",
      noticesLoading: "通知を読み込み中…",
      noticesFailed: "通知を読み込めませんでした。アプリケーションに同梱のTHIRD_PARTY_NOTICES.txtをご覧ください。",
      noticesRegion: "サードパーティの通知",
      kilobytes: (n: number) => `${formatNumber(n)} KB`,
      showing: (shown: string, total: string) => `${total}件中${shown}件を表示`,
      showMore: "さらに表示",
    },
    renderFailure: {
      heading: "問題が発生しました。",
      body: "Tessalineはこのパネルを表示できませんでした。設定と接続は変更されていません。再読み込みしてもう一度お試しください。",
      reload: "再読み込み",
    },
  },
  settings: {
    panelResizeFailed: "パネルのサイズを変更できませんでした。",
    startup: {
      heading: "ログイン時に起動",
      toggle: "ログイン時にTessalineを開く",
      description:
        "インストールしたアプリの初回起動時にオンになります。トレイで目立たずに起動します。ここでオフにできます。このコンピューターの設定は環境設定のインポートの対象外です。",
      readFailed: "システムのログイン設定を取得できません。もう一度確認してください。",
      on: "ログイン時にTessalineが起動します。",
      off: "ログイン時の起動をオフにしました。",
      notConfirmed: "要求したログイン設定がシステムで確認されませんでした。",
      changeFailed: "システムのログイン設定を変更できませんでした。権限を確認してもう一度お試しください。",
      retry: "ログイン設定を再確認",
    },
    pinned: {
      heading: "パネルを開いたままにする",
      toggle: "使用状況をほかのアプリの前面に表示",
      description:
        "ほかのアプリにフォーカスが移ってもパネルは開いたままです。トレイアイコンをクリックすると隠れます。Tessalineを終了するとオフになります。",
      readFailed: "パネルの設定を取得できません。",
      changeFailed: "パネルの設定を変更できませんでした。もう一度お試しください。",
      retry: "パネルの設定を再確認",
    },
    shortcut: {
      heading: "キーボードショートカット",
      description: "どのアプリからでもTessalineを開けます。Ctrlを使用します。初期状態はオフで、使用中の組み合わせはほかのアプリが優先されます。",
      modifiers: "修飾キー",
      modifiersLabel: "ショートカットの修飾キー",
      shift: "Ctrl+Shift",
      alt: "Ctrl+Alt",
      letter: "文字",
      letterLabel: "ショートカットの文字",
      apply: "ショートカットを適用",
      remove: "ショートカットを削除",
      active: (shortcut: string) => `有効：${shortcut}`,
      none: "有効なキーボードショートカットはありません。",
      chooseOnDesktop: "デスクトップが独自のショートカット設定でキーを選ぶよう求めています。選んだキーで Tessaline が開きます。",
      waitingForDesktop: (shortcut: string) => `デスクトップが ${shortcut} を割り当てるのを待っています。割り当てられると、キーで Tessaline が開きます。`,
      notSaved: "このセッションのショートカットは変更されましたが、次回用に保存できませんでした。",
      failed: "ショートカットを変更できませんでした。もう一度お試しください。",
    },
    diagnostics: {
      heading: "診断",
      export: "診断情報を書き出す",
      refresh: "診断情報を更新",
      clear: "診断履歴を消去",
      preview: "診断情報のプレビュー",
      saved: "診断情報をこのコンピューターに保存しました。送信されたものはありません。",
      cancelled: "書き出しをキャンセルしました。",
      failed: "診断情報を保存できませんでした。もう一度書き出してください。",
      refreshed: "診断スナップショットを更新しました。",
      cleared: "最近の診断タイミングをメモリーから消去しました。",
    },
    refresh: {
      heading: "自動更新",
      description: "利用枠を常に最新の状態に保ちます。",
      minutes: (n: number) => `${formatNumber(n)}分`,
      hour: "1時間",
    },
    usageMode: { heading: "使用量の表示", description: "バーに表示する値を選択します。", left: "残り", used: "使用済み" },
    trayMetric: {
      heading: "トレイの利用枠",
      description: "表示する利用枠を選択します。ない場合は最初に利用できる期間を表示します。",
      session: "セッション",
      weekly: "週間",
      lowest: "残りが最少",
    },
    trayProviders: {
      heading: "トレイのプロバイダー",
      description: "開いているプロバイダー、または複数をサイドバーの順に並べて表示します。キャッシュの値は淡色で表示されます。",
      one: "1つ",
      upTo: (n: number) => `最大${formatNumber(n)}つ`,
    },
    trayPin: {
      heading: "トレイのメーターを固定",
      account: "アカウント",
      follow: "現在の表示に合わせる",
      unavailable: "使用状況を取得できません",
      window: "利用枠の期間",
      allowance: "トレイの利用枠",
    },
    pacing: {
      heading: "使用量の予測",
      toggle: "期間の長さがわかる場合にペースを表示",
      description: "これまでの使用量からの直線的な推定です。作業の仕方は変わることがあり、利用枠を保証するものではありません。",
    },
    spacing: {
      heading: "概要の間隔",
      toggle: "概要をコンパクトに表示",
      description: "同じ値を、プロバイダーと利用枠の行の間隔を詰めて表示します。",
    },
    resetStyle: { heading: "リセットタイマー", description: "残り時間または日時で表示します。", relative: "残り時間", absolute: "日時" },
    timeFormat: { heading: "時刻の形式", auto: "自動", hours: (n: number) => `${formatNumber(n)}時間制` },
    theme: {
      heading: "外観",
      description: "「システム」はデバイスの設定に自動で合わせます。",
      system: "システム",
      light: "ライト",
      dark: "ダーク",
      systemLabel: "システムのテーマ",
      lightLabel: "ライトテーマ",
      darkLabel: "ダークテーマ",
    },
    providers: {
      heading: "プロバイダー",
      description: "表示・非表示と並び順を設定します。",
      up: (name: string) => `${name}を上へ移動`,
      down: (name: string) => `${name}を下へ移動`,
      manage: "接続を管理",
      more: "追加の接続は「その他のプロバイダー」にあります。",
    },
    layout: {
      heading: "概要のレイアウト",
      description:
        "概要のカードは折りたたんだ状態で始まります。プロバイダーの見出しをクリックするとカードを展開または折りたたみます。メーター、金額、警告は常に表示され、詳細ページはすべての項目を表示します。",
      restore: "概要のレイアウトを元に戻す",
      restoreNote:
        "カードを折りたたみ、プロバイダーの順序とトレイの利用枠をリセットします。テーマ、表示・非表示、間隔、更新、アラート、通知、接続は保持されます。",
      restored: "概要のカードを折りたたみ、プロバイダーの順序とトレイの利用枠を元に戻しました。",
      undo: "概要のレイアウトのリセットを取り消す",
      undone: "以前の概要のレイアウトに戻しました。",
    },
    backup: {
      heading: "設定のバックアップ",
      description:
        "プロバイダーの表示・非表示と順序を含む表示の環境設定をエクスポートまたは復元します。接続、ローカルアカウント、アラート、同意はこのデバイスに残ります。",
      export: "環境設定をエクスポート",
      import: "環境設定をインポート",
      file: "環境設定ファイル",
      exported: "環境設定をエクスポートしました。",
      cancelled: "エクスポートをキャンセルしました。",
      exportFailed: "環境設定を保存できませんでした。もう一度エクスポートしてください。",
      importCancelled: "インポートをキャンセルしました。",
      refused: "64 KiB以下の有効なTessalineの環境設定JSONファイルを選択してください。設定は変更されていません。",
      title: "表示の環境設定をインポートしますか？",
      willChange: "次の設定が変更されます：",
      matches: "このファイルは現在の表示の環境設定と同じです。",
      kept: "接続、ローカルアカウント、アラート、プライバシーの選択は保持されます。このインポートでプロバイダーが接続されることはありません。",
      apply: "環境設定を適用",
      imported: "表示の環境設定をインポートしました。接続、アラート、同意は保持されています。",
      undo: "環境設定のインポートを取り消す",
      undone: "以前の表示の環境設定に戻しました。",
      fields: {
        theme: "外観",
        remaining: "使用量の表示",
        refreshMinutes: "更新間隔",
        enabled: "プロバイダーの表示・非表示",
        resetStyle: "リセットタイマー",
        timeFormat: "時刻の形式",
        providerOrder: "プロバイダーの順序",
        historyDays: "履歴の期間",
        pacing: "使用量の予測",
        compactOverview: "概要の間隔",
        trayMetric: "トレイの利用枠",
      },
    },
    alerts: {
      heading: "カスタム使用量アラート",
      description:
        "Tessalineの実行中、接続済みの最新の利用枠からアプリ内でアラートを表示します。Claudeにはライブ使用状況へのアクセスが必要です。キャッシュ、期限切れ、ローカル履歴、デモの値ではアラートは出ません。",
      region: "使用量アラート",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name}：${label}が${used}%使用されました（アラートは${threshold}%）。`,
      dismiss: "閉じる",
      dismissLabel: (message: string) => `${message}を閉じる`,
      provider: "プロバイダー",
      threshold: "アラートを出す使用率（%）",
      add: "アラートを追加",
      rule: (name: string, threshold: string) => `${name} · ${threshold}%使用`,
      remove: "削除",
      removeLabel: (name: string, threshold: string) => `${name}の${threshold}%アラートを削除`,
    },
    notifications: {
      heading: "デスクトップ通知",
      toggle: "使用状況の通知を送信",
      intro: (status: string) =>
        `${status}通知にはプロバイダー、利用枠の名前、イベントが含まれ、アカウント名は含まれません。表示されるかどうかは、デスクトップの応答不可モードと通知の設定によって決まります。`,
      status: {
        preview: "インストールしたデスクトップアプリで利用できます。",
        unavailable: "システムの通知設定を利用できません。",
        authorized: "システムで通知が許可されています。",
        provisional: "デスクトップで控えめな通知が許可されています。",
        denied: "システムの通知設定で通知がブロックされています。",
        notDetermined: "オンにすると、システムに許可を求めます。",
        checking: "通知設定を確認中…",
      },
      low: "利用枠の残りが10%未満",
      thresholds: "カスタム使用量アラートのしきい値",
      pace: "ペースが上限に近づくか上限を超える",
      reset: "リセット前に知らせる",
      resetLabel: "リセット前の通知",
      off: "オフ",
      details: "各通知は利用枠の期間ごとに1回だけ送信され、その期間がリセットされるまで再送信されません。一度に送信される通知は3件まで、送信は1分に1回までです。キャッシュ、サンプル、ローカル履歴、古い値では通知されません。",
      deniedHelp: "デスクトップの通知設定でTessalineからの通知がオフになっています。そこで許可してから、もう一度確認してください。",
      openSettings: "通知設定を開く",
      recheck: "通知設定を再確認",
      history: "通知履歴",
      historyDescription: "Tessalineは要求した通知を記録し、同じ利用枠の期間に同じ通知を繰り返さないようにしています。履歴を消去すると、まだ送信予定の通知を再び送信できるようになり、一時停止中の通知も再開されます。",
      clearHistory: "通知履歴を消去",
      notSaved: "通知の環境設定を保存できませんでした。もう一度お試しください。",
      readFailed: "システムの通知設定を読み取れませんでした。もう一度確認してください。",
      notAllowed: "通知が許可されていません。システムの通知設定でTessalineを許可してから、もう一度確認してください。",
      requestFailed: "通知の許可を要求できませんでした。デスクトップの通知設定を確認して、もう一度お試しください。",
      storageFailed: "通知履歴の読み取りまたは保存ができませんでした。通知を一時停止しました。空き容量を確保するか履歴を消去してから、もう一度お試しください。",
      clearFailed: "通知履歴を消去できませんでした。ストレージの空き容量を確認して、もう一度お試しください。",
      openFailed: "デスクトップの設定で［通知］を選び、Tessalineを許可してください。",
      paused: (reason: string) => `${reason}通知を一時停止しました。失敗したアラートを再試行するには、履歴を消去してください。`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "5時間（ローリング）",
  "A private Claude renewal workspace could not be created.":
    "Claudeの更新用のプライベートな作業領域を作成できませんでした。",
  "A private Codex token session could not be created.":
    "Codexトークン用のプライベートなセッションを作成できませんでした。",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "プロバイダーとの安全な接続を確認できませんでした。ウイルス対策ソフトのHTTPSスキャン、ネットワークフィルター、プロキシが通信を検査している場合は、その証明書がオペレーティングシステムで信頼されていることを確認してから、もう一度お試しください。",
  "API key":
    "APIキー",
  "Access token":
    "アクセストークン",
  "Account balance":
    "アカウント残高",
  "Account lifetime spend":
    "アカウントの累計支出",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "Qoder CLIのget_usage_infoコントロールリクエストが報告するアカウントの利用枠です。プロンプトは送信されず、セッションのクレジットはアカウントの使用量に加算されません。サインインはQoderが管理します。リセット時刻やドル換算は推測しません。",
  "Account token could not be secured.":
    "アカウントトークンを安全に保存できませんでした。",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "OpenCodeが報告するアカウント全体のGoの上限です。Zenの残高とローカルのリクエスト履歴はこの接続に含まれません。",
  "Add-on allowance":
    "追加の利用枠",
  "Agent usage":
    "エージェントの使用量",
  "Agentic research remaining":
    "エージェントリサーチの残り",
  "Antigravity OAuth access token":
    "AntigravityのOAuthアクセストークン",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "指定されたOAuthアクセストークンを使った、Antigravity本番環境のCloud Code利用枠の概要です。存在しないプールは利用不可のままです。Argonは別に表示します。ダミーモデルへの代替、ローカルポートの検出、OAuthの更新は行いません。プランは推測しません。",
  "Argon weekly":
    "Argon（週間）",
  "Available requests":
    "利用可能なリクエスト",
  "Balance":
    "残高",
  "Billing-period energy":
    "請求期間のエネルギー",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "有効なArk CLIのIDによるBytePlus Coding Planの利用枠です。個人の期間とチームシートの期間は別に表示します。管理者によるシートの一括取得やドル・トークンの見積もりは行いません。サインインはCLIが管理し、Tessalineがプロファイルを変更したりログインを開始したりすることはありません。",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "保存時点のキャッシュされたKiro IDEの利用枠で、有効期間は最大15分です。更新するにはKiroのアカウントダッシュボードを開いてください。認証情報の読み取り、トークンの更新、ライブリクエストは行いません。",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "最後に更新されたJetBrains IDEのキャッシュされた利用枠で、ファイルの更新時刻時点のものです。更新するには、そのIDEでAI Assistantを更新してください。複数のIDEアカウントは合算されません。",
  "Character allowance":
    "文字数の利用枠",
  "Characters used":
    "使用済みの文字数",
  "Chat":
    "チャット",
  "Choose a 30, 90, or 365 day history window.":
    "履歴の期間は30日、90日、365日から選んでください。",
  "Choose a JSON file up to 64 KiB.":
    "64KiB以下のJSONファイルを選んでください。",
  "Choose a local file for the export.":
    "エクスポート先にローカルのファイルを選んでください。",
  "Choose a local preferences file.":
    "ローカルの環境設定ファイルを選んでください。",
  "Choose a local profile directory inside your own home folder.":
    "ホームフォルダー内のローカルのプロファイルディレクトリを選んでください。",
  "Choose a regular JSON file.":
    "通常のJSONファイルを選んでください。",
  "Choose an absolute local profile directory under your home folder.":
    "ホームフォルダー内のローカルのプロファイルディレクトリを絶対パスで選んでください。",
  "Choose one to three usage notifications.":
    "使用量の通知を1～3件選んでください。",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "Claude Codeはまだ使用状況へのアクセスを更新できませんでした。Tessalineが自動的に再試行します。",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "Claude Codeが自動更新を開始できませんでした。公式のClaude Code CLIをアップデートしてください。",
  "Claude renewal is unavailable. Restart Tessaline.":
    "Claudeの更新は利用できません。Tessalineを再起動してください。",
  "Claude session":
    "Claudeセッション",
  "Claude subscription tokens are not supported.":
    "Claudeのサブスクリプショントークンはサポートされていません。",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "Claudeのサブスクリプショントークンはサポートされていません。ローカル履歴の接続は任意です。",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "Claudeのサブスクリプショントークンはサポートされていません。任意のローカル履歴の接続を使用してください。",
  "Claude weekly":
    "Claude週間",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "このデバイス上のCline（VS Code／旧CLI）のリクエスト履歴です。このソースではキャッシュトークンは別に扱われます。アカウントの利用枠、請求、アカウントの所有者は推測しません。",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "クラウドの残高のみです。チームのメンバーがこの残高を共有している場合があります。ローカルモデルは計上されません。",
  "Cloud project ID":
    "CloudプロジェクトID",
  "Codex app-server initialization failed. Update the official CLI.":
    "Codexのapp-serverの初期化に失敗しました。公式のCLIをアップデートしてください。",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "Codexがアカウントトークンを受け付けませんでした。トークンとアカウントIDを確認し、必要に応じて公式のCLIをアップデートしてください。",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "Codexの利用枠を読み取れませんでした。公式のCLIでサインインしてください。APIキーのみのアカウントではプランの利用枠が提供されない場合があります。",
  "Codex quota lookup timed out. Local history is still available.":
    "Codexの利用枠の取得がタイムアウトしました。ローカル履歴は引き続き利用できます。",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "選択した地域のコンソールから取得したCoding Planのリクエスト利用枠です。5時間の利用枠はローリング方式で回復します。Token Plan、モデルトークン課金、その他の地域は含まれません。認証情報の更新は行いません。",
  "Completions":
    "補完",
  "Credit balance":
    "クレジット残高",
  "Credits":
    "クレジット",
  "Credits remaining":
    "クレジットの残り",
  "Current overage":
    "現在の超過分",
  "Cursor models":
    "Cursorのモデル",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "Cursorがサポートされていないサインイン情報を返しました。Cursorでもう一度サインインするか、アカウントのアクセストークンで接続してください。",
  "Cursor's decrypted sign-in is not supported.":
    "Cursorの復号済みサインイン情報はサポートされていません。",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "Cursorの暗号化されたサインイン情報の形式が正しくありません。Cursorでもう一度サインインしてください。",
  "Cursor's encrypted sign-in version is not supported.":
    "Cursorの暗号化されたサインイン情報のバージョンはサポートされていません。",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "Cursorのローカルのサインイン情報を開けませんでした。Cursorを閉じて開き直してから、もう一度お試しください。",
  "Cursor's sign-in database is unavailable.":
    "Cursorのサインイン情報のデータベースを利用できません。",
  "Cursor's sign-in key could not be derived.":
    "Cursorのサインイン情報の鍵を導出できませんでした。",
  "DIEM balance":
    "DIEM残高",
  "Daily":
    "日間",
  "DeepSeek reports insufficient balance for API calls.":
    "DeepSeekによると、API呼び出しに必要な残高が不足しています。",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "Duck.aiには、Tessalineが読み取れる使用量データがまだありません。",
  "Edit prediction limit":
    "編集予測の上限",
  "Edit predictions":
    "編集予測",
  "Edit predictions used":
    "使用済みの編集予測",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "ライブの上限を読み取るには、［接続］でClaudeのライブ使用状況を有効にしてください。ローカル履歴は引き続き利用できます。",
  "Energy remaining":
    "エネルギーの残り",
  "Enter a valid account access token without spaces or line breaks.":
    "空白や改行を含まない有効なアカウントのアクセストークンを入力してください。",
  "Enter a valid provider API key or access token without whitespace.":
    "空白を含まない有効なプロバイダーのAPIキーまたはアクセストークンを入力してください。",
  "Enter a valid provider project or account ID.":
    "有効なプロバイダーのプロジェクトIDまたはアカウントIDを入力してください。",
  "Enter an account access token, not an API key.":
    "APIキーではなく、アカウントのアクセストークンを入力してください。",
  "Enter the provider access token and its project or account ID.":
    "プロバイダーのアクセストークンと、そのプロジェクトIDまたはアカウントIDを入力してください。",
  "Enter your positive numeric Zed user ID.":
    "ZedのユーザーID（正の数値）を入力してください。",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "指定されたアカウントのアクセストークンを使う、試験的なコンシューマー向けレート制限エンドポイントです。APIの請求残高、ブラウザーやアプリからの認証情報の抽出、チャレンジの回避は含まれません。利用枠の総量やリセット時刻は推測しません。",
  "External or custom XML entities are not supported.":
    "外部エンティティやカスタムXMLエンティティはサポートされていません。",
  "Extra balance":
    "追加の残高",
  "Extra usage balance":
    "追加使用分の残高",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "明示的に指定されたアクセストークンによる、Factoryの既定の組織の上限です。認証情報の更新、ローカルのログインの検出、旧トークンプールへの代替は行いません。",
  "Fireworks API key":
    "FireworksのAPIキー",
  "Fireworks account ID":
    "FireworksのアカウントID",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "今日を含む直近30日（UTC）のFireworksの確定済み請求の概要です。日々のコストは遅れて反映されることがあります。クレジット残高、Fire Passの利用枠、支払い済みの請求書ではなく、ローカルのコスト見積もりにも加算されません。",
  "Free":
    "無料",
  "Free allowance":
    "無料の利用枠",
  "Free balance":
    "無料の残高",
  "Free credit allowance":
    "無料クレジットの利用枠",
  "Free credits remaining":
    "無料クレジットの残り",
  "Free tier":
    "無料プラン",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "指定されたOAuthトークンとCloudプロジェクトのGemini Code Assistの利用枠です。モデルごとのバケットは別に表示します。推測、プロジェクトのオンボーディング、認証情報の更新は行いません。",
  "Gemini OAuth access token":
    "GeminiのOAuthアクセストークン",
  "GitHub OAuth access token":
    "GitHubのOAuthアクセストークン",
  "Granted credits":
    "付与されたクレジット",
  "Included balance":
    "含まれる残高",
  "Individual credits":
    "個人のクレジット",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "接続する前に、公式のBytePlus Ark CLIをインストールしてサインインしてください。",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "利用枠を読み取るには、公式のCodex CLIをインストールしてサインインしてください。ローカル履歴は引き続き使えます。",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "指定したアカウントトークンを使うには、公式のCodex CLIをインストールしてください。CLIでのサインインやローカル履歴は不要です。",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "公式のQoder CLIをインストールしてサインインしてから、もう一度接続してください。",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "使用状況へのアクセスを自動的に更新するには、公式のネイティブ版Claude Code CLIをインストールしてください。",
  "Invalid panel resize request":
    "パネルのサイズ変更リクエストが無効です",
  "Invalid usage notification.":
    "使用量の通知が無効です。",
  "Invalid usage wake request.":
    "使用量のウェイクリクエストが無効です。",
  "Key allowance":
    "キーの利用枠",
  "Key remaining allowance":
    "キーの残りの利用枠",
  "Key spend this month":
    "キーの今月の支出",
  "Key spend this week":
    "キーの今週の支出",
  "Key spend today":
    "キーの今日の支出",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "Kimiから矛盾する利用枠の項目が返されました。ライブのカウンターを表示し、矛盾する割合は省略しています。",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "Kiroに日付付きの保存済み利用枠がありません。先にアカウントダッシュボードを開いてください。",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "Kiroに、サポートされている期限内の保存済み利用枠がありません。利用枠をゼロとは推測していません。",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "Kiroの保存済み利用枠が15分より古いか、未来の時刻になっています。Kiroでアカウントダッシュボードを更新してください。",
  "Labs remaining":
    "Labsの残り",
  "Last 30 days":
    "過去30日間",
  "Legacy credit allowance":
    "旧クレジットの利用枠",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "Warpの読み取り専用の使用量クエリから取得した旧クレジットアカウントのデータです。ドル課金のアカウントではこれらの項目が提供されない場合があります。ワークスペースとユーザーの付与分は合算せず、クレジットをドルに換算することもありません。",
  "Legacy credits used":
    "使用済みの旧クレジット",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "ローカルの使用記録を解釈できませんでした。使用量をゼロとは推測していません。",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "Microsoft Copilotには、Tessalineが読み取れる使用量データがまだありません。",
  "Missing IDE quota allowance.":
    "IDEの利用枠の総量がありません。",
  "Missing IDE quota usage.":
    "IDEの利用枠の使用量がありません。",
  "Monthly":
    "月間",
  "Monthly cap":
    "月間の上限",
  "Monthly characters":
    "月間の文字数",
  "Monthly credits remaining":
    "今月のクレジットの残り",
  "Monthly included credits":
    "月間に含まれるクレジット",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "Museのデバイス履歴：total_tokensが報告されていればその値を、なければ記録されたinput_tokens + output_tokensのみを使います。キャッシュと推論の項目が別に加算されることはありません。サブスクリプションの利用枠や請求額ではありません。",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "Neuralwattは有効なサブスクリプションを報告していません。利用可能な残高を表示しています。",
  "No JetBrains IDE settings were found.":
    "JetBrains IDEの設定が見つかりませんでした。",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "このコンソールのサインインと地域では、有効なCoding Planの使用量が返されませんでした。利用枠は推測していません。",
  "No active Cursor allowance is available for this account.":
    "このアカウントで利用できる有効なCursorの利用枠はありません。",
  "No bounded saved Kiro quota was found.":
    "期限付きの保存済みKiro利用枠が見つかりませんでした。",
  "No key required":
    "キーは不要",
  "No local usage files could be read.":
    "ローカルの使用量ファイルを読み取れませんでした。",
  "No readable Kiro IDE state was found.":
    "読み取り可能なKiro IDEの状態が見つかりませんでした。",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "読み取り可能なローカルの使用量ディレクトリが見つかりませんでした。先にプロバイダーを開いて使用量を記録してください。",
  "No recorded session files were found. Use the provider first.":
    "記録されたセッションファイルが見つかりませんでした。先にプロバイダーを使用してください。",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "保存済みのAI Assistantの利用枠が見つかりませんでした。先にIDEでAI Assistantを開いてください。",
  "No saved token. Add a connection in Connections.":
    "保存されたトークンがありません。［接続］で接続を追加してください。",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "サポートされているローカルの使用量ファイルが見つかりませんでした。先にプロバイダーを開いて使用量を記録してください。",
  "No supported provider profile was found in that directory.":
    "そのディレクトリにはサポートされているプロバイダーのプロファイルが見つかりませんでした。",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "リクエスト単位のサポートされているClineの使用量が見つかりませんでした。現在のSDKのセッション形式と、集計された削除済みリクエストは日々の使用量として推測しません。",
  "Not available yet":
    "まだ利用できません",
  "Notification permission could not be requested.":
    "通知の許可をリクエストできませんでした。",
  "Notification settings could not be read.":
    "通知の設定を読み取れませんでした。",
  "On-demand":
    "オンデマンド",
  "On-demand (team)":
    "オンデマンド（チーム）",
  "Open the installed app before enabling Start at login.":
    "ログイン時に起動を有効にする前に、インストールしたアプリを開いてください。",
  "Opus":
    "Opus",
  "Orb usage":
    "Orbの使用量",
  "Organization allowance":
    "組織の利用枠",
  "Other models":
    "その他のモデル",
  "Paid balance":
    "有料の残高",
  "Panel positioning failed":
    "パネルの配置に失敗しました",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "Clineのリクエスト履歴の一部です。元のリクエスト日がない、集計された削除済み／サブエージェントの行は除外しています。アカウントの利用枠や請求は推測しません。",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "デバイス履歴の一部です。一部の記録を読み取れませんでした。アカウントの利用枠や請求状況は推測していません。",
  "Pay as you go":
    "従量課金",
  "Pay-as-you-go cap":
    "従量課金の上限",
  "Personal":
    "個人",
  "Personal credits used":
    "使用済みの個人クレジット",
  "Plan allowance":
    "プランの利用枠",
  "Pro":
    "Pro",
  "Pro trial":
    "Proトライアル",
  "Provider credential could not be secured.":
    "プロバイダーの認証情報を安全に保存できませんでした。",
  "Purchased credits":
    "購入したクレジット",
  "Purchased credits remaining":
    "購入したクレジットの残り",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "Qoderがアカウントの使用量を読み取れませんでした。Qoderを開いてサインイン状態を確認してください。",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "Qoderが使用量を返さずに出力を閉じました。Qoderを更新してから、もう一度お試しください。",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "Qoderが使用量を返す前にクラッシュしたか、強制終了されました。もう一度お試しください。繰り返し起きる場合はQoderを再インストールしてください。",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "Qoderから時間内に使用量が返されませんでした。Qoderを開いてサインインし、もう一度お試しください。",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "Qoderが使用量を返さずに終了しました。ターミナルでQoderを実行してサインインを確認してから、もう一度お試しください。",
  "Qoder input is unavailable.":
    "Qoderの入力を利用できません。",
  "Qoder output is unavailable.":
    "Qoderの出力を利用できません。",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "Qoderが対話的な操作を要求しました。Qoderを別に開いてください。Tessalineはツールやサインインの操作を承認しません。",
  "Qoder returned an unsupported usage response.":
    "Qoderがサポートされていない使用量の応答を返しました。",
  "Qoder returned too many unrelated control messages.":
    "Qoderが無関係なコントロールメッセージを多く返しすぎました。",
  "Qoder's usage request could not be sent.":
    "Qoderの使用量リクエストを送信できませんでした。",
  "Qoder's usage response could not be read.":
    "Qoderの使用量の応答を読み取れませんでした。",
  "Qoder's usage response exceeds the read limit.":
    "Qoderの使用量の応答が読み取りの上限を超えています。",
  "Queries remaining":
    "クエリの残り",
  "Rated billing line items":
    "確定済み請求の明細",
  "Rated cost · 30 UTC days":
    "確定済みコスト · 30日（UTC）",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "読み取り専用のAmp残高RPCです。丸められた更新日数と補充レートは正確なリセット時刻ではありません。",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "このコンピューターにJetBrains IDEが保存しているAIの利用枠を読み取ります。",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "OAuthアクセストークンを使って、Google CloudプロジェクトのGemini CLIのリクエスト利用枠を読み取ります。",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "DeepSeek APIキーのアカウント残高を、アカウントが保有する通貨ごとに読み取ります。",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "VeniceがAPIキーについて報告する残高とレート制限を読み取ります。",
  "Reads the billing summary of your Fireworks account.":
    "Fireworksアカウントの請求の概要を読み取ります。",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "ElevenLabsのサブスクリプションの文字数の利用枠と、その更新日を読み取ります。",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "Vercel AI Gatewayチームのクレジット残高と支出を読み取ります。",
  "Reads the credits and limits of your Grok plan.":
    "Grokプランのクレジットと上限を読み取ります。",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "CrofAIがAPIキーについて報告するクレジットとリクエスト数を読み取ります。",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "Nous Portalアカウントのクレジットとサブスクリプションの利用枠を読み取ります。",
  "Reads the credits and subscription of your Command Code account.":
    "Command Codeアカウントのクレジットとサブスクリプションを読み取ります。",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "このコンピューターにKiroが保存しているファイルから、Kiroのサインインのクレジットを読み取ります。",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "Zedプランの編集予測とプロンプトの利用枠を読み取ります。",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "Neuralwattプランのエネルギーとリクエストの利用枠を読み取ります。",
  "Reads the free allowance and credit balance of your Amp account.":
    "Ampアカウントの無料の利用枠とクレジット残高を読み取ります。",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "Antigravityのサインインのモデルごとの利用枠を、そのOAuthアクセストークンを使って読み取ります。",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "GitHub Copilotプランのプレミアムリクエストとチャットの利用枠を読み取ります。",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "BigModelのコーディングプランのプロンプトとツールの利用枠を読み取ります。",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "Z.aiのコーディングプランのプロンプトとツールの利用枠を読み取ります。",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "Windsurfプランのプロンプトクレジットと利用枠を読み取ります。",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "中国向けプラットフォームのMiniMaxコーディングプランで残っているプロンプト数を読み取ります。",
  "Reads the prompts left in your MiniMax coding plan.":
    "MiniMaxコーディングプランで残っているプロンプト数を読み取ります。",
  "Reads the query counts that Perplexity reports for your account.":
    "Perplexityがアカウントについて報告するクエリ数を読み取ります。",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "Alibaba Cloud Coding Planのリクエストの利用枠を読み取ります。",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "中国サイトのAlibaba Coding Planのリクエストの利用枠を読み取ります。",
  "Reads the request allowances of your Kimi Code plan.":
    "Kimi Codeプランのリクエストの利用枠を読み取ります。",
  "Reads the request allowances of your Synthetic subscription.":
    "Syntheticのサブスクリプションのリクエストの利用枠を読み取ります。",
  "Reads the request limits of your Warp plan.":
    "Warpプランのリクエストの上限を読み取ります。",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "Ollama Cloudプランのセッションと週間の使用量を読み取ります。",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "このコンピューターにpiが記録したセッションを、トークン数とともに読み取ります。",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "OpenRouterキーの支出上限と、アカウントに残っているクレジットを読み取ります。",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "このコンピューターにClineが記録したタスク履歴を、トークン数とコストとともに読み取ります。",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "ヨーロッパでホストされているFactory Droidの組織のトークンの利用枠を読み取ります。",
  "Reads the token allowances of your Factory Droid organization.":
    "Factory Droidの組織のトークンの利用枠を読み取ります。",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "PioneerがAPIキーについて報告する使用量の利用枠を読み取ります。",
  "Reads the usage allowances of your Devin plan.":
    "Devinプランの使用量の利用枠を読み取ります。",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "このコンピューター上のファイルにMeta Museが記録した使用量を読み取ります。",
  "Reads the usage that Xal records in its files on this computer.":
    "このコンピューター上のファイルにXalが記録した使用量を読み取ります。",
  "Reads the usage that Zcode records in its files on this computer.":
    "このコンピューター上のファイルにZcodeが記録した使用量を読み取ります。",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "OpenCode GoまたはGo Plusのサブスクリプションの使用量の期間を読み取ります。",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "このコンピューターにインストールされたBytePlus Arkのコマンドラインツールを通じて、BytePlus Coding Planの利用枠を読み取ります。",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "このコンピューターにインストールされたQoderのコマンドラインツールを通じて、Qoderのクレジットを読み取ります。",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "このデバイスでローカルのタイムゾーンで記録されたものです。アカウントの利用枠、請求書、サブスクリプションの状態ではありません。",
  "Reported usage":
    "報告された使用量",
  "Request allowance":
    "リクエストの利用枠",
  "Requests used":
    "使用済みのリクエスト",
  "Research remaining":
    "リサーチの残り",
  "Saved IDE allowance":
    "保存済みのIDEの利用枠",
  "Saved bonus credits":
    "保存済みのボーナスクレジット",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "保存済みの接続がロックされています。［接続］を開き、［保存済みの接続のロックを解除］を選んでください。",
  "Saved credential belongs to another provider.":
    "保存済みの認証情報は別のプロバイダーのものです。",
  "Saved credits":
    "保存済みのクレジット",
  "Saved provider credential could not be opened.":
    "保存済みのプロバイダーの認証情報を開けませんでした。",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "保存済みのトークンは別のプロバイダーのものです。［接続］で接続し直してください。",
  "Saved token could not be opened. Replace it in Connections.":
    "保存済みのトークンを開けませんでした。［接続］で置き換えてください。",
  "Saved trial credits":
    "保存済みのトライアルクレジット",
  "Session":
    "セッション",
  "Shared weekly pool":
    "共有の週間プール",
  "Sign in to Claude Code on this device, then refresh here.":
    "このデバイスでClaude Codeにサインインしてから、ここで更新してください。",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "使用量の上限を読み取るには、ClaudeのサブスクリプションでClaude Codeにサインインしてください。",
  "Sign in to Cursor on this device, then try again.":
    "このデバイスでCursorにサインインしてから、もう一度お試しください。",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "BytePlus Ark CLIでサインインしてから、接続し直してください。Tessalineがログインを開始することはありません。",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "Factoryの一部の期間が存在しないか期限切れのため、省略しました。未使用の利用枠は推測していません。この接続では明示的に指定されたアクセストークンを使用しています。期限が切れたら、Droidでもう一度サインインしてください。",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "この認証情報では、プロバイダーの一部の項目を利用できません。利用可能な値を表示しています。",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "今月の支出",
  "Student":
    "Student",
  "Subscription":
    "サブスクリプション",
  "Subscription credits":
    "サブスクリプションのクレジット",
  "Team":
    "Team",
  "Team credit balance":
    "チームのクレジット残高",
  "Team lifetime spend":
    "チームの累計支出",
  "Team seat":
    "チームシート",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "Tessalineがプロバイダーに接続できませんでした。インターネット接続、VPN、プロキシの設定を確認してから、もう一度お試しください。",
  "The BytePlus usage reader could not complete.":
    "BytePlusの使用量の読み取りを完了できませんでした。",
  "The ChatGPT account ID is not valid.":
    "ChatGPTのアカウントIDが無効です。",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "Claude Codeの認証情報ファイルがほかのユーザーから読み取れる状態です。ライブ使用状況を有効にする前に、ファイルのアクセス権を制限してください。",
  "The Claude Code sign-in could not be checked.":
    "Claude Codeのサインイン情報を確認できませんでした。",
  "The Claude Code sign-in could not be read.":
    "Claude Codeのサインイン情報を読み取れませんでした。",
  "The Claude Code sign-in format is not supported.":
    "Claude Codeのサインイン情報の形式はサポートされていません。",
  "The Claude Code sign-in is unexpectedly large.":
    "Claude Codeのサインイン情報が想定外に大きすぎます。",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "Codexのアカウントトークンではサブスクリプションの上限を読み取れません。［接続］で置き換えてください。",
  "The Codex app-server request could not be sent.":
    "Codexのapp-serverにリクエストを送信できませんでした。",
  "The Codex app-server response exceeded the safe size limit.":
    "Codexのapp-serverの応答が安全なサイズの上限を超えました。",
  "The Codex app-server returned an unsupported response.":
    "Codexのapp-serverがサポートされていない応答を返しました。",
  "The Codex quota lookup could not complete.":
    "Codexの利用枠の取得を完了できませんでした。",
  "The Codex token lookup could not complete.":
    "Codexのトークンの確認を完了できませんでした。",
  "The Fireworks account ID is missing.":
    "FireworksのアカウントIDがありません。",
  "The Fireworks usage endpoint is invalid.":
    "Fireworksの使用量エンドポイントが無効です。",
  "The IDE configuration directory is unavailable.":
    "IDEの設定ディレクトリを利用できません。",
  "The IDE has not saved an AI Assistant quota.":
    "IDEにAI Assistantの利用枠が保存されていません。",
  "The IDE quota JSON is invalid.":
    "IDEの利用枠のJSONが無効です。",
  "The IDE quota XML is invalid.":
    "IDEの利用枠のXMLが無効です。",
  "The IDE quota attribute cannot be decoded.":
    "IDEの利用枠の属性をデコードできません。",
  "The IDE quota attribute is invalid.":
    "IDEの利用枠の属性が無効です。",
  "The IDE quota file exceeds the read limit.":
    "IDEの利用枠ファイルが読み取りの上限を超えています。",
  "The IDE settings directory could not be inspected.":
    "IDEの設定ディレクトリを確認できませんでした。",
  "The IDE settings entry could not be inspected.":
    "IDEの設定の項目を確認できませんでした。",
  "The Kiro database could not be configured.":
    "Kiroのデータベースを設定できませんでした。",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "Model Studioのコンソールへのリクエストに失敗しました。コンソールのサインインとCoding Planの権限を確認してください。",
  "The Qoder usage reader could not complete.":
    "Qoderの使用量の読み取りを完了できませんでした。",
  "The account token could not be removed.":
    "アカウントトークンを削除できませんでした。",
  "The account token could not be saved.":
    "アカウントトークンを保存できませんでした。",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "アカウントトークンの有効期限が切れているか、サブスクリプションの上限を読み取れません。［接続］で置き換えてください。",
  "The app location could not be read.":
    "アプリの場所を読み取れませんでした。",
  "The application is exiting.":
    "アプリケーションを終了しています。",
  "The billing date range is unavailable.":
    "請求の日付範囲を利用できません。",
  "The built-in provider catalog is unavailable.":
    "組み込みのプロバイダーカタログを利用できません。",
  "The built-in provider request is invalid.":
    "組み込みのプロバイダーへのリクエストが無効です。",
  "The changed login setting could not be verified.":
    "変更したログインの設定を確認できませんでした。",
  "The command could not complete.":
    "コマンドを完了できませんでした。",
  "The configuration directory is unavailable.":
    "設定ディレクトリを利用できません。",
  "The export could not be created in this folder.":
    "このフォルダーにエクスポートを作成できませんでした。",
  "The export could not be saved. The previous file was kept.":
    "エクスポートを保存できませんでした。以前のファイルはそのまま残っています。",
  "The export dialog could not be opened.":
    "エクスポートのダイアログを開けませんでした。",
  "The export format or size is invalid.":
    "エクスポートの形式またはサイズが無効です。",
  "The home directory is unavailable.":
    "ホームディレクトリを利用できません。",
  "The import dialog could not be opened.":
    "インポートのダイアログを開けませんでした。",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "ローカルのZcodeデータベースを読み取れないか、使用量のスキーマがサポートされていません。",
  "The local profile directory could not be opened.":
    "ローカルのプロファイルディレクトリを開けませんでした。",
  "The local provider directory is unavailable.":
    "ローカルのプロバイダーディレクトリを利用できません。",
  "The local session directory could not be read.":
    "ローカルのセッションディレクトリを読み取れませんでした。",
  "The local session directory nesting exceeds the scan limit.":
    "ローカルのセッションディレクトリの階層がスキャンの上限を超えています。",
  "The local session entry could not be inspected.":
    "ローカルのセッションの項目を確認できませんでした。",
  "The local session entry could not be read.":
    "ローカルのセッションの項目を読み取れませんでした。",
  "The local usage directory could not be read.":
    "ローカルの使用量ディレクトリを読み取れませんでした。",
  "The local usage file could not be inspected.":
    "ローカルの使用量ファイルを確認できませんでした。",
  "The local usage scan could not complete.":
    "ローカルの使用量のスキャンを完了できませんでした。",
  "The login default could not be saved.":
    "ログインの既定値を保存できませんでした。",
  "The login settings folder could not be created.":
    "ログイン設定のフォルダーを作成できませんでした。",
  "The login settings folder is unavailable.":
    "ログイン設定のフォルダーを利用できません。",
  "The official Codex app-server could not be started.":
    "公式のCodex app-serverを起動できませんでした。",
  "The preferences file could not be checked.":
    "環境設定ファイルを確認できませんでした。",
  "The preferences file could not be opened.":
    "環境設定ファイルを開けませんでした。",
  "The preferences file could not be read.":
    "環境設定ファイルを読み取れませんでした。",
  "The preferences file exceeds 64 KiB.":
    "環境設定ファイルが64KiBを超えています。",
  "The preferences file is not UTF-8 JSON.":
    "環境設定ファイルがUTF-8のJSONではありません。",
  "The previous shortcut could not be released. Try again.":
    "以前のショートカットを解除できませんでした。もう一度お試しください。",
  "The provider CLI returned an unsupported usage format.":
    "プロバイダーのCLIがサポートされていない使用量の形式を返しました。",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "プロバイダーのアプリのデータベースが大きすぎるため、読み取り用にコピーできません。アプリを一度開いて閉じてから、もう一度お試しください。",
  "The provider app's database could not be copied for reading. Try again.":
    "プロバイダーのアプリのデータベースを読み取り用にコピーできませんでした。もう一度お試しください。",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "プロバイダーのアプリのデータベースを読み取り用にコピーできませんでした。Tessalineのランタイムフォルダーがいっぱいか、書き込みできません。",
  "The provider app's database is damaged and cannot be read.":
    "プロバイダーのアプリのデータベースが破損しているため、読み取れません。",
  "The provider app's database is busy. Try again.":
    "プロバイダーのアプリのデータベースは使用中です。もう一度お試しください。",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "プロバイダーのアプリのデータベースを読み取れません。隣にあるファイルが通常のファイルではありません。",
  "The provider access token is missing.":
    "プロバイダーのアクセストークンがありません。",
  "The provider could not be reached. Check your connection and try again.":
    "プロバイダーに接続できませんでした。接続を確認して、もう一度お試しください。",
  "The provider credential changed during refresh. Try again.":
    "更新中にプロバイダーの認証情報が変更されました。もう一度お試しください。",
  "The provider credential could not be saved.":
    "プロバイダーの認証情報を保存できませんでした。",
  "The provider did not respond in time. Check your connection and try again.":
    "プロバイダーが時間内に応答しませんでした。接続を確認して、もう一度お試しください。",
  "The provider is limiting requests.":
    "プロバイダーがリクエストを制限しています。",
  "The provider is limiting requests. Wait for the retry time.":
    "プロバイダーがリクエストを制限しています。再試行できる時刻までお待ちください。",
  "The provider is limiting usage requests.":
    "プロバイダーが使用量のリクエストを制限しています。",
  "The provider is limiting usage requests. Wait for its retry time.":
    "プロバイダーが使用量のリクエストを制限しています。再試行できる時刻までお待ちください。",
  "The provider page could not be opened":
    "プロバイダーのページを開けませんでした",
  "The provider response could not be read.":
    "プロバイダーの応答を読み取れませんでした。",
  "The provider response format is not supported.":
    "プロバイダーの応答の形式はサポートされていません。",
  "The provider response is unexpectedly large.":
    "プロバイダーの応答が想定外に大きすぎます。",
  "The provider returned no supported usage limits. No values have been invented.":
    "プロバイダーからサポートされている使用量の上限が返されませんでした。値を作り出すことはしていません。",
  "The provider returned no supported usage or balance data. No values were invented.":
    "プロバイダーからサポートされている使用量や残高のデータが返されませんでした。値を作り出すことはしていません。",
  "The provider returned no usage stream.":
    "プロバイダーから使用量のストリームが返されませんでした。",
  "The provider usage command timed out.":
    "プロバイダーの使用量コマンドがタイムアウトしました。",
  "The provider usage reader could not start.":
    "プロバイダーの使用量の読み取りを開始できませんでした。",
  "The provider usage reader did not exit cleanly.":
    "プロバイダーの使用量の読み取りが正常に終了しませんでした。",
  "The provider usage reader did not finish.":
    "プロバイダーの使用量の読み取りが完了しませんでした。",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "プロバイダーの使用量の読み取りに失敗しました。CLIを開いてサインイン状態を確認してください。",
  "The provider usage response could not be read.":
    "プロバイダーの使用量の応答を読み取れませんでした。",
  "The provider usage response has an unsupported format.":
    "プロバイダーの使用量の応答の形式はサポートされていません。",
  "The provider usage response is too large.":
    "プロバイダーの使用量の応答が大きすぎます。",
  "The provider usage stream could not be read.":
    "プロバイダーの使用量のストリームを読み取れませんでした。",
  "The provider usage stream exceeds the read limit.":
    "プロバイダーの使用量のストリームが読み取りの上限を超えています。",
  "The saved IDE quota could not be opened.":
    "保存済みのIDEの利用枠を開けませんでした。",
  "The saved IDE quota could not be read.":
    "保存済みのIDEの利用枠を読み取れませんでした。",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "保存済みのIDEの利用枠が24時間より古いか、未来の時刻になっています。IDEでAI Assistantを更新してください。",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "保存済みのIDEの利用枠の期間が終了しています。IDEでAI Assistantを更新してください。",
  "The saved Kiro quota has an unsupported format.":
    "保存済みのKiroの利用枠の形式はサポートされていません。",
  "The saved account token changed during refresh. Try again.":
    "更新中に保存済みのアカウントトークンが変更されました。もう一度お試しください。",
  "The saved account token could not be read.":
    "保存済みのアカウントトークンを読み取れませんでした。",
  "The saved login default could not be read.":
    "保存済みのログインの既定値を読み取れませんでした。",
  "The saved provider credential could not be read.":
    "保存済みのプロバイダーの認証情報を読み取れませんでした。",
  "The saved provider credential could not be removed.":
    "保存済みのプロバイダーの認証情報を削除できませんでした。",
  "The saved token has an invalid size. Replace it in Connections.":
    "保存済みのトークンのサイズが無効です。［接続］で置き換えてください。",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "ショートカットの変更を元に戻せませんでした。キーを再度変更する前に、Tessalineを再起動してください。",
  "The shortcut setting could not be changed.":
    "ショートカットの設定を変更できませんでした。",
  "The shortcut setting is unavailable.":
    "ショートカットの設定を利用できません。",
  "The support export exceeds 64 KiB.":
    "サポート用のエクスポートが64KiBを超えています。",
  "The system login setting could not be changed.":
    "システムのログイン設定を変更できませんでした。",
  "The system login setting could not be changed. Check your system permissions.":
    "システムのログイン設定を変更できませんでした。システムの権限を確認してください。",
  "The system login setting could not be checked.":
    "システムのログイン設定を確認できませんでした。",
  "The system login setting could not be read.":
    "システムのログイン設定を読み取れませんでした。",
  "The system login setting could not be verified.":
    "システムのログイン設定を検証できませんでした。",
  "The usage notification could not be queued.":
    "使用量の通知をキューに追加できませんでした。",
  "The usage refresh could not complete.":
    "使用量の更新を完了できませんでした。",
  "There are too many local usage files to read safely.":
    "ローカルの使用量ファイルが多すぎて、安全に読み取れません。",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "このCodexトークンにはChatGPTのアカウントIDが必要です。OAuthアクセストークンとともにアカウントIDを入力してください。",
  "This connection does not use a saved credential.":
    "この接続では保存済みの認証情報を使用しません。",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "この認証情報ではプロバイダーの使用量データを読み取れません。権限を確認するか、置き換えてください。",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "これは既定のプロバイダープロファイルです。二重に追加せず、上にある接続を使用してください。",
  "This local provider has no usage reader.":
    "このローカルプロバイダーには使用量の読み取り機能がありません。",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "この組織管理のシートは、個人の割合による利用枠を報告しません。組織の請求情報は要求しません。",
  "This provider has no CLI usage reader.":
    "このプロバイダーにはCLIによる使用量の読み取り機能がありません。",
  "This provider has no verified usage mapper.":
    "このプロバイダーには検証済みの使用量マッパーがありません。",
  "This provider's read-only integration is still under review.":
    "このプロバイダーの読み取り専用の連携はまだ審査中です。",
  "This shortcut could not be registered. Choose another combination.":
    "このショートカットを登録できませんでした。別の組み合わせを選んでください。",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "この週間プールはCursorにも表示される場合があります。別に表示しており、合計の利用枠には加算されません。",
  "Today":
    "今日",
  "Too many IDE settings directories to inspect safely.":
    "IDEの設定ディレクトリが多すぎて、安全に確認できません。",
  "Too many local session files to scan safely.":
    "ローカルのセッションファイルが多すぎて、安全にスキャンできません。",
  "Too many session directories to scan safely.":
    "セッションディレクトリが多すぎて、安全にスキャンできません。",
  "USD balance":
    "USD残高",
  "Unknown additional provider":
    "不明な追加プロバイダー",
  "Unknown model":
    "不明なモデル",
  "Unknown provider page":
    "不明なプロバイダーページ",
  "Unknown saved connection.":
    "不明な保存済みの接続です。",
  "Unsupported language":
    "サポートされていない言語",
  "Usage history could not be read.":
    "使用履歴を読み取れませんでした。",
  "User bonus credits remaining":
    "ユーザーのボーナスクレジットの残り",
  "Uses installed BytePlus Ark CLI":
    "インストール済みのBytePlus Ark CLIを使用",
  "Uses installed Qoder CLI":
    "インストール済みのQoder CLIを使用",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "Veniceによると、現在APIへのアクセスは許可されていません。",
  "Web searches":
    "ウェブ検索",
  "Weekly":
    "週間",
  "Yesterday":
    "昨日",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "Claude Codeのサインイン情報では使用量の上限を読み取れません。Claude CodeでClaudeアカウントを使ってもう一度サインインしてください。",
  "Your Claude Code sign-in has expired.":
    "Claude Codeのサインインの有効期限が切れています。",
  "Your Codex account token expired. Replace it in Connections.":
    "Codexのアカウントトークンの有効期限が切れました。［接続］で置き換えてください。",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "Codexのサインインが変更されました。現在のアカウントを読み取るには、もう一度更新してください。",
  "Your home directory could not be checked.":
    "ホームディレクトリを確認できませんでした。",
  "Your home directory could not be found.":
    "ホームディレクトリが見つかりませんでした。",
  "Your local sign-in could not be read.":
    "ローカルのサインイン情報を読み取れませんでした。",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "プロバイダーのサインインが変更されました。現在のアカウントを読み取るには、もう一度更新してください。",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "このサインイン情報では使用量の上限を読み取れません。プロバイダーのアプリでもう一度サインインしてください。",
  "Your sign-in has expired. Sign in again using the provider app.":
    "サインインの有効期限が切れています。プロバイダーのアプリでもう一度サインインしてください。",
  "Zed access token":
    "Zedのアクセストークン",
  "Zed user ID":
    "ZedのユーザーID",
};
