import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

export const ptBR: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d}d ${h}h`,
      hoursMinutes: (h: string, m: string) => `${h}h ${m}min`,
      minutes: (m: string) => `${m}min`,
    },
    units: {
      days: (n: number) => plural(n, { one: `${formatNumber(n)} dia`, other: `${formatNumber(n)} dias` }),
      hours: (n: number) => plural(n, { one: `${formatNumber(n)} hora`, other: `${formatNumber(n)} horas` }),
      minutes: (n: number) => plural(n, { one: `${formatNumber(n)} minuto`, other: `${formatNumber(n)} minutos` }),
      seconds: (n: number) => plural(n, { one: `${formatNumber(n)} segundo`, other: `${formatNumber(n)} segundos` }),
      tokens: (count: number, text: string) => plural(count, { one: `${text} token`, other: `${text} tokens` }),
    },
    reset: {
      unavailable: "Horário de renovação indisponível",
      due: "Renovação pendente",
      dueRefresh: "Renovação pendente · atualize para ver",
      at: (time: string) => `Renovação: ${time}`,
      in: (duration: string) => `Renova em ${duration}`,
      startsOnFirstUse: "Começa no primeiro uso",
    },
    percentLeft: (n: string) => `${n}% disponível`,
    percentUsed: (n: string) => `${n}% usado`,
    cachedSuffix: " (em cache)",
    subscriptionPlan: "Assinatura",
    unavailable: "Indisponível",
    unofficial: "Não oficial",
    cursorUnofficial:
      "Usa um endpoint não documentado do Cursor, que não é endossado pelo Cursor e pode mudar ou parar de funcionar sem aviso.",
    notAffiliated: "O Tessaline não é afiliado nem endossado pela Anthropic, OpenAI ou Anysphere (Cursor).",
    claudeLive: "O uso ao vivo consulta a Anthropic sobre seus limites atuais de sessão e semanais com o seu login do Claude Code.",
    claudeLocal: "O Claude mostra o histórico de uso registrado neste computador.",
    done: "Concluído",
    cancel: "Cancelar",
    closeDialog: "Fechar diálogo",
    errors: {
      readFailed: "Não foi possível ler o uso. Tente atualizar.",
      unreadableUsage: "Não foi possível ler os limites de uso.",
      historyReadFailed: "Não foi possível ler o histórico local registrado.",
      unsupportedSnapshot: "O provedor retornou dados de uso em um formato não compatível.",
      malformedReply: "O app para desktop enviou uma resposta que não pôde ser lida.",
      desktopUnavailable: "A conexão com o app para desktop do Tessaline não está disponível.",
      lookupTimeout: "A consulta de uso demorou demais. Tente atualizar de novo.",
    },
    language: {
      heading: "Idioma",
      description: "O Tessaline segue o idioma do sistema, a menos que você escolha um aqui.",
      system: "Idioma do sistema",
      systemWith: (name: string) => `Idioma do sistema (${name})`,
    },
  },
  panel: {
    checkingLocal: "Verificando conexões locais…",
    navigation: "Navegação do painel",
    content: "Conteúdo do painel",
    pages: {
      overview: "Visão geral",
      costs: "Custos",
      connections: "Conexões",
      help: "Ajuda",
      settings: "Configurações",
    },
    titles: {
      overview: "Visão geral",
      costs: "Custo",
      connections: "Conexões",
      settings: "Configurações",
      help: "Sobre o Tessaline",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `Detalhes de ${name}`,
    demoBadge: "Demo",
    refreshUsage: "Atualizar uso",
    readingProvider: (name: string) => `Lendo ${name}…`,
    defaultProfile: "Perfil padrão",
    badges: {
      localHistory: "Histórico local",
      cachedQuotas: "Cotas em cache",
      reading: "Lendo…",
      rateLimited: "Limite de taxa",
      signIn: "Entrar",
      unavailable: "Indisponível",
    },
    overview: {
      empty: "Acompanhe suas cotas de perto.",
      chooseProviders: "Escolher provedores",
      sampleSpend: "Gasto de exemplo hoje",
      lowAllowances: "Cotas baixas",
      otherAccounts: (n: string) => `Outras contas (${n})`,
    },
    providerPage: {
      notConnected: "Este provedor não está conectado.",
      connectionOptions: "Opções de conexão",
      localAccount: "Conta local",
    },
    footer: {
      options: (version: string) => `Opções do Tessaline ${version}`,
      optionsTitle: "Opções do Tessaline",
      nextUpdate: (n: string) => `Atualiza em ${n}\u00a0min`,
      nextUpdateLabel: (n: string) => `Próxima atualização em ${n}min, atualizar agora`,
      updateTitle: (status: string) => `${status}. Clique para atualizar agora.`,
    },
    status: {
      sampleData: "Somente dados de exemplo",
      scanned: (time: string) => `Verificado: ${time}`,
      recordedHistory: "Histórico local registrado",
      cachedFrom: (time: string) => `Em cache desde ${time}`,
      fetched: (time: string) => `Obtido: ${time}`,
      updated: (time: string) => `Atualizado: ${time}`,
      rateLimited: "Limite de consultas de uso atingido",
      readingUsage: "Lendo uso…",
      usageUnavailable: "Uso indisponível",
      connectToRefresh: "Conecte para atualizar",
      withRetry: (status: string, wait: string) => `${status}. Nova consulta de uso em ${wait}`,
    },
    menu: {
      label: "Opções",
      refreshNow: "Atualizar agora",
      connections: "Conexões",
      settings: "Configurações",
      github: "GitHub",
      quit: "Sair do Tessaline",
    },
    messages: {
      settingsNotSaved: "Não foi possível salvar suas configurações neste dispositivo.",
      menuBarFailed: "Não foi possível atualizar o uso na bandeja.",
      repositoryFailed: "Não foi possível abrir o repositório.",
      quitFailed: "Não foi possível sair do Tessaline.",
      preferencesReset: "Preferências redefinidas. Conexões, alertas e consentimento foram mantidos.",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label} ${percent}% disponível`,
      readingUsage: "Lendo uso…",
      unavailable: "Uso indisponível",
      recordedHistory: "Histórico local registrado",
      chooseProviders: "Escolha seus provedores nas Configurações",
      demoPrefix: "Demo · ",
    },
    costs: {
      rangeGroup: "Período dos custos",
      ranges: { Today: "Hoje", Yesterday: "Ontem", "30 Days": "30 dias" },
      totalLabel: (range: string, money: string) => `${range}, valor estimado de API: ${money}`,
      demoTotalLabel: (range: string, money: string) => `${range}, custos simulados: ${money}`,
      caption: "Valor estimado de API",
      demoCaption: "Gastos de exemplo",
      currency: "USD",
      pricedOnly: "O total inclui apenas provedores com preço.",
      noPricedUsage: "Nenhum uso com preço neste período.",
      illustrative: "Dados de exemplo ilustrativos",
      fromTokens: "A partir do uso de tokens registrado",
      demoEmpty: "Ative um provedor para ver uma prévia dos custos.",
      empty: "Ainda não há valor estimado de API",
      emptyDetail: "As estimativas de API precisam de uso de tokens registrado com preços de modelo conhecidos.",
      byProvider: "Por provedor",
      footnote: "Tokens registrados a preços padrão de API. Não é uma fatura nem cobrança de assinatura.",
      demoFootnote: "Gastos simulados em USD. Estas não são suas faturas.",
      additionalNote:
        "Os saldos e gastos informados por outros provedores aparecem nos detalhes de cada provedor e não entram nesta estimativa local do valor dos tokens.",
      priced: "Com preço",
      notPriced: "Sem preço",
      reading: "Lendo…",
      unavailable: "Indisponível",
      readingNote: "Lendo uso registrado…",
      readFailed: "Não foi possível ler o histórico local registrado. Tente atualizar.",
      noHistory: "Nenhum histórico de tokens registrado neste período.",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "Suas cotas de IA em um relance",
      lead:
        "O Tessaline mostra quanto resta das suas cotas de IA para programação: períodos de sessão, semanais e mensais, horários de renovação e ritmo, lidos dos seus próprios logins e arquivos locais.",
      connectHeading: "Conecte suas contas",
      connectBody:
        "Escolha quais provedores o Tessaline lê e como: logins e histórico locais ou um token de conta fornecido por você.",
      manageConnections: "Gerenciar conexões",
      legalHeading: "Informações legais",
      version: (version: string, build: string, summary: string) => `Versão ${version} (${build}) · ${summary}`,
      licenseSummary: "Gratuito para uso pessoal",
      viewLicense: "Ver licença",
      resetPreferences: "Redefinir preferências",
    },
    dialogs: {
      licenseTitle: "Licença e avisos",
      licenseIntro: "A licença, as informações de privacidade e os avisos dos componentes incluídos no Tessaline.",
      resetTitle: "Redefinir preferências?",
      resetIntro:
        "As preferências de exibição voltam ao padrão: tema, modo de uso, intervalo de atualização, contadores de renovação, formato de hora, período do histórico, ritmo, layout, ordem dos provedores e opções da bandeja. Conexões, perfis locais, alertas, notificações, o atalho de teclado, o idioma e seu consentimento são mantidos.",
      resetConfirm: "Redefinir preferências",
    },
  },
  provider: {
    discoveryFailed: "Não foi possível verificar as conexões locais. Atualize para tentar novamente.",
    plans: {
      localHistory: "Histórico local",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${name} ${label} ${remaining ? "disponível" : "usado"}${cached ? " (em cache)" : ""}`,
      critical: "Quase nada da cota disponível",
      low: "Cota baixa",
      available: "Cota disponível",
      paceText: (y: string) => `${y}% usado até a renovação`,
      pace: (text: string) => `No ritmo atual: ${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join(". "),
      paceTitle: (e: string) => `${e}% deste período já passou. Supõe que a média de uso até agora continue.`,
    },
    heading: {
      expand: (label: string) => `Expandir o cartão de ${label}`,
      collapse: (label: string) => `Recolher o cartão de ${label}`,
      expandTitle: "Mostrar cartão completo",
      collapseTitle: "Manter medidores em linhas compactas",
    },
    links: {
      status: "Status",
      usage: "Painel de uso",
      openFailed: "Não foi possível abrir a página do provedor.",
    },
    health: {
      summary: "Saúde",
      label: "Saúde da conexão",
      lastAttempt: "Última tentativa",
      lastSuccess: "Última leitura bem-sucedida",
      nextCheck: "Próxima verificação",
      refresh: "Atualizar esta conexão",
    },
    subscriptionStatus: {
      label: "Status da assinatura do Claude",
      heading: "Status da assinatura indisponível",
      body: "O histórico local não mostra se seu plano está ativo ou pausado. Verifique sua conta do Claude no Painel de uso.",
    },
    local: {
      detailNote:
        "O Tessaline lê a contagem de tokens dos logs locais do Claude Code. Ele não lê o login do Claude nem contata a Anthropic.",
      reading: "Lendo o histórico registrado do Claude Code…",
      none: "Ainda não há atividade registrada do Claude Code neste perfil local.",
      today: (count: number, text: string) =>
        plural(count, {
          one: `Somente histórico local · ${text} token hoje`,
          other: `Somente histórico local · ${text} tokens hoje`,
        }),
      todayNotRecorded: "Somente histórico local · hoje não registrado",
    },
    quota: {
      readingLimits: "Lendo limites…",
      unavailableWithHistory: "Cotas ao vivo indisponíveis. Abra este provedor para ver a atividade registrada no dispositivo.",
      unavailable: "Cotas ao vivo indisponíveis.",
      readingLive: "Lendo cotas ao vivo",
      liveUnavailable: "Cotas ao vivo indisponíveis",
      rateLimited: "Limite de taxa",
      reading: "Lendo…",
      unavailableCaption: "Indisponível",
      resetUnavailable: "Renovação indisponível",
      paused: (wait: string) => `Consulta de uso pausada. Nova tentativa em ${wait}.`,
      requestsLimited: "As consultas de uso atingiram o limite de taxa.",
      renew: (name: string) => `Entre novamente no ${name} para ver os limites.`,
      codexCliMissing: "O Codex CLI oficial não está instalado. Instale-o (npm install -g @openai/codex) e depois atualize.",
      tooLong: "A consulta de uso demorou demais. Tente atualizar de novo.",
      tryRefreshing: "Limites ao vivo indisponíveis. Tente atualizar.",
      connect: "Conectar",
      waiting: "Aguardando",
      retry: "Tentar de novo",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "As consultas de uso atingiram o limite de taxa. " : ""}Cotas em cache de ${time}. ${
          wait !== undefined ? `Nova tentativa automática em ${wait}.` : rateLimited ? "Nova tentativa automática." : "Atualização indisponível."
        }`,
    },
    moreLimits: (n: string) => `Mais limites (${n})`,
    lastChecked: (time: string) => `Última verificação: ${time}`,
    extraUsage: {
      label: "Uso extra do Claude",
      heading: "Uso extra",
      spent: "Gasto",
      monthlyLimit: "Limite mensal",
      notReported: "Não informado",
      note: "Uso extra da conta informado pelo provedor. Separado dos Custos por valor de tokens.",
      noCurrency: " Não há informação de moeda ou unidade; nenhum valor foi deduzido.",
    },
    codex: {
      unlimited: "Ilimitado",
      credits: (n: number) =>
        plural(n, {
          one: `${formatNumber(n, { maximumFractionDigits: 2 })} crédito`,
          other: `${formatNumber(n, { maximumFractionDigits: 2 })} créditos`,
        }),
      noCredits: "Nenhum crédito disponível",
      balanceUnknown: "Disponível · saldo desconhecido",
      includedUsage: "Uso incluído",
      available: "Disponível",
      notAvailable: "Não disponível",
      rateLimitResets: "Renovações do limite de taxa",
      resetsAvailable: (n: number) =>
        plural(n, { one: `${formatNumber(n)} disponível`, other: `${formatNumber(n)} disponíveis` }),
      creditsRow: "Créditos",
      cachedLabel: "Detalhes da assinatura do Codex em cache",
      label: "Detalhes da assinatura do Codex",
      cachedSummary: "Detalhes da assinatura em cache",
      summary: "Detalhes da assinatura",
      unavailableSuffix: " · indisponível",
      plan: "Plano",
      connection: "Conexão",
      accountToken: "Token de conta",
      localSignIn: "Login local do Codex",
      cachedAt: "Em cache em",
      updated: "Atualizado",
      note: "O uso incluído, os créditos e as renovações vêm do Codex. Cobranças e datas de renovação da assinatura não são fornecidas. O histórico de tokens abaixo cobre este dispositivo. Sessões marcadas explicitamente com outro provedor de modelos são excluídas. Logs antigos sem metadados do provedor são uso do dispositivo, não cobrança de assinatura verificada.",
    },
    activity: {
      tokenOnly:
        "Conectado com um token de conta. Os limites da assinatura vêm do provedor; o histórico local e os arquivos de login não são lidos.",
      cursor: "O histórico de tokens do Cursor não é registrado localmente. Só a cota mensal está disponível.",
      today: "Hoje",
      yesterday: "Ontem",
      lastDays: (n: number) =>
        plural(n, { one: `Último ${formatNumber(n)} dia`, other: `Últimos ${formatNumber(n)} dias` }),
      reading: "Lendo uso local registrado…",
      readFailed: "Não foi possível ler o histórico local registrado. Tente atualizar.",
      none: "Nenhuma atividade registrada neste perfil local.",
    },
    sample: {
      spending: (name: string) => `Gastos de exemplo de ${name}`,
      lastThirty: "Últimos 30 dias",
      trend: "Tendência de uso",
      chart: (name: string) => `Gastos simulados de ${name} em 14 dias`,
      note: "Ilustrativo · dados de exemplo",
    },
    history: {
      label: "Atividade registrada no dispositivo",
      since: (day: string) => `Desde ${day}`,
      lastDays: (n: number) => plural(n, { one: `Último ${formatNumber(n)} dia`, other: `Últimos ${formatNumber(n)} dias` }),
      notRecorded: "Não registrado",
      noRecords: "Sem registros",
      tokens: (count: number, text: string) => plural(count, { one: `${text} token`, other: `${text} tokens` }),
      withCost: (money: string, value: string) => `~${money} · ${value}`,
      recordedTokens: (count: number, text: string) =>
        plural(count, { one: `${text} token registrado`, other: `${text} tokens registrados` }),
      recordedWithCost: (count: number, text: string, money: string) =>
        plural(count, {
          one: `${text} token registrado; valor estimado de API ${money}`,
          other: `${text} tokens registrados; valor estimado de API ${money}`,
        }),
      excludes: (n: number) =>
        plural(n, {
          one: `Exclui ${formatNumber(n)} token de modelos sem preço conhecido.`,
          other: `Exclui ${formatNumber(n)} tokens de modelos sem preço conhecido.`,
        }),
      unpricedModels: "Modelos sem preço",
      unknownModel: "Modelo desconhecido",
      trend: "Tendência de uso",
      bar: (label: string, n: number) =>
        plural(n, { one: `${label}: ${formatNumber(n)} token`, other: `${label}: ${formatNumber(n)} tokens` }),
      barPartial: (recorded: number, size: number) =>
        plural(size, {
          one: ` (${formatNumber(recorded)} de ${formatNumber(size)} dia registrado)`,
          other: ` (${formatNumber(recorded)} de ${formatNumber(size)} dias registrados)`,
        }),
      barUnrecorded: (label: string) => `${label}: não registrado`,
      range: (first: string, last: string) => `${first} – ${last}`,
      chartEmpty: (days: number) =>
        plural(days, {
          one: "Nenhum uso de tokens registrado no último dia",
          other: `Nenhum uso de tokens registrado nos últimos ${formatNumber(days)} dias`,
        }),
      chartSince: (day: string, tokens: number, n: number) =>
        `Uso de tokens registrado desde ${day}: ${plural(tokens, {
          one: `${formatNumber(tokens)} token`,
          other: `${formatNumber(tokens)} tokens`,
        })}; ${plural(n, {
          one: `${formatNumber(n)} dia anterior não registrado`,
          other: `${formatNumber(n)} dias anteriores não registrados`,
        })}`,
      chartOver: (days: number, tokens: number) =>
        `Uso de tokens registrado em ${plural(days, {
          one: `${formatNumber(days)} dia`,
          other: `${formatNumber(days)} dias`,
        })}: ${plural(tokens, { one: `${formatNumber(tokens)} token`, other: `${formatNumber(tokens)} tokens` })}`,
      models: "Uso por modelo",
      noModels: "Nenhuma atividade de modelo registrada.",
      moreModels: (n: number) => plural(n, { one: `Mais ${formatNumber(n)} modelo`, other: `Mais ${formatNumber(n)} modelos` }),
      share: (x: string) => `${x}%`,
      priced: "Valor estimado de API · Este dispositivo",
      unpricedSummary: "Registrado neste dispositivo",
      partial: "Parcial",
      note: {
        scope: "Logs de sessão locais de todos os logins deste perfil. Outros dispositivos e atividades não registradas ficam de fora.",
        partial: "Alguns logs não puderam ser incluídos.",
        unrecorded: (u: number) =>
          plural(u, {
            one: `${formatNumber(u)} dia deste período não tem logs locais e aparece como não registrado, não como zero.`,
            other: `${formatNumber(u)} dias deste período não têm logs locais e aparecem como não registrados, não como zero.`,
          }),
        claudeRetention:
          "Por padrão, o Claude Code mantém as transcrições locais por 30 dias (cleanupPeriodDays), então os dias mais antigos geralmente não estão registrados.",
        estimate: "Os valores em dólar estimam o valor dos tokens pelos preços globais padrão de API; não são cobranças de assinatura nem faturas.",
        rateTable: (day: string) => `Tabela de preços atualizada em ${day}.`,
        codexRates:
          "Descontos de entrada em cache e as faixas de contexto longo por requisição compatíveis estão incluídos; multiplicadores de nível de velocidade e taxas de gravação em cache, não.",
        fastMode: "O modo rápido é avaliado pelo preço publicado de 2× no Fable 5.2, Mythos 5.2, Opus 5.5, Opus 5 e Opus 4.8.",
        excluded: "Taxas de ferramentas, acréscimos regionais, preços históricos e descontos não estão incluídos.",
        claudeCacheWrites: "As gravações em cache usam a duração registrada, ou cinco minutos se não especificada.",
        unpricedLeftOut: "Tokens de modelos sem preço conhecido ficam fora dos valores em dólar.",
        scanned: (time: string) => `Verificado: ${time}.`,
      },
    },
    exports: {
      heading: "Histórico e exportações",
      window: "Período do histórico registrado",
      days: (n: number) => plural(n, { one: `${formatNumber(n)} dia`, other: `${formatNumber(n)} dias` }),
      csv: "Exportar CSV",
      json: "Exportar JSON",
      csvNeedsHistory: "A exportação CSV precisa de histórico de tokens registrado do Claude Code ou do Codex.",
      cursorJsonOnly:
        " O histórico de tokens do Cursor não é registrado localmente, então o Cursor aparece só na exportação JSON, com sua cota mensal.",
      about:
        "O CSV tem uma linha por dia registrado e conexão, para planilhas. O JSON acrescenta a cobertura, a marcação de registro de cada dia e as leituras de cota de cada cartão. Dias sem logs locais são exportados como não registrados, nunca como zero, e os valores em dólar são estimativas de valor de API, não faturas.",
      cancelled: "Exportação cancelada.",
      created: "Exportação criada. Mantenha-a privada se contiver informações pessoais.",
      failed: "Não foi possível salvar a exportação. Tente novamente.",
    },
    warnings: {
      named: (name: string, text: string) => `${name}: ${text}`,
      unlock: "Desbloquear conexão salva",
      usageFailed: "falha na consulta de uso",
      historyFailed: "falha na consulta do histórico",
      exhausted: (label: string) => `${label} esgotado`,
      cached: "uso em cache",
      future: "o horário do uso está no futuro",
      outOfDate: "o uso está desatualizado",
      resetDue: (label: string) => `renovação de ${label} pendente`,
      providerWarning: "o provedor informou um aviso",
    },
  },
  connections: {
    accountTokenLabel: "Token de conta",
    resumeConnection: "Retomar conexão",
    verifyingConnection: (name: string) => `${name} · Verificando conexão salva`,
    disconnectNamed: (name: string) => `Desconectar ${name}`,
    connectNamed: (name: string) => `Conectar ${name}`,
    connect: "Conectar",
    disconnect: "Desconectar",
    switchToProfile: "Usar perfil e remover token",
    useLocalProfile: "Usar perfil local",
    exploreSample: "Ver dados de exemplo",
    finishRemoving: "Concluir remoção da chave salva",
    replaceToken: "Substituir token",
    replaceTokenNamed: (name: string) => `Substituir token de ${name}`,
    orderSaveFailed: "Não foi possível salvar a ordem dos provedores.",
    moved: (name: string, i: string, n: string) => `${name} movido para a posição ${i} de ${n}.`,
    reorder: (name: string) => `Reordenar ${name}`,
    reorderTitle: "Arraste para reordenar, ou selecione e use as setas para cima e para baixo",
    core: {
      rows: "Provedores integrados",
      state: {
        sampleEnabled: "Dados de exemplo ativados",
        notConnected: "Não conectado",
        localAccountsConnected: (n: number) =>
          plural(n, { one: `${formatNumber(n)} conta local conectada`, other: `${formatNumber(n)} contas locais conectadas` }),
        localHistory: "Conectado · histórico local",
        readingLocalHistory: "Lendo histórico local…",
        localProfile: "Perfil local selecionado",
        rateLimitedCached: "Limite de taxa (em cache)",
        cachedQuotas: "Cotas em cache",
        connectedWithToken: "Conectado com token de conta",
        connected: "Conectado",
        readingLimits: "Lendo limites da assinatura…",
        tokenNeedsAttention: "O token de conta precisa de atenção",
        tokenSelected: "Token de conta selecionado",
        localProfileRateLimited: "Perfil local selecionado · limite de taxa",
      },
      connectIntro: {
        claude: "Use o perfil do Claude Code deste dispositivo.",
        codex: "Use o Codex CLI instalado neste dispositivo.",
        cursor: "Use o login atual do app Cursor para desktop neste dispositivo.",
      },
      connectDetail: {
        claude: "Os limites ao vivo de sessão e semanais ficam desativados até você ativar o uso ao vivo do Claude.",
        codex: "O Tessaline lê seu login do Codex na pasta do perfil e consulta a OpenAI sobre os limites do seu plano.",
        cursor: "O Tessaline lê seu login do Cursor nos dados locais do app para desktop e consulta o Cursor sobre o uso do seu plano.",
      },
      previewTitle: "Conecte pelo app para desktop.",
      previewNote: "Esta prévia no navegador não lê logins locais. Veja os dados de exemplo para conhecer o Tessaline.",
      removeTokenFailed: "Não foi possível remover o token salvo. Tente desconectar novamente.",
      noLocalProfile: "Nenhum perfil local foi encontrado. Seu token de conta continua selecionado.",
      advancedToken: "Avançado: usar um token de conta",
      about: "Sobre as conexões",
      aboutBody:
        "O Tessaline lê cada provedor com o login que você já usa neste computador. Tokens de conta e chaves de provedores ficam no seu chaveiro; nada é enviado a lugar algum além do próprio provedor.",
      aboutPreview: "No app para desktop, o Tessaline lê cada provedor com o login que você já usa neste computador.",
      descriptions: {
        claude: "Histórico local registrado",
        claudeLive: "Limites de sessão e semanais · histórico local registrado",
        codex: "Limites de sessão e semanais · histórico local registrado",
        cursor: "Uso incluído e gastos sob demanda",
      },
      demoNote: "Dados de exemplo em exibição. Conecte um provedor para ler seu próprio uso.",
      signInsNote: "As conexões usam os logins dos apps dos provedores neste computador.",
      claudeLiveNote: "O uso ao vivo do Claude está ativado: o Tessaline consulta a Anthropic sobre seus limites de sessão e semanais.",
      claudeLocalNote: "O Claude mostra o histórico registrado neste computador até você ativar o uso ao vivo.",
    },
    claudeAccess: {
      enable: "Ativar uso ao vivo do Claude",
      historyOnly: "Usar só o histórico",
      confirm: "Ativar uso ao vivo",
      intro: "O Tessaline pode consultar a Anthropic sobre seus limites atuais de sessão e semanais com o seu login do Claude Code.",
      note: "Você pode voltar ao histórico local a qualquer momento.",
    },
    token: {
      accessToken: "Token de acesso da conta",
      accountId: "ID da conta do ChatGPT (opcional)",
      accountIdPlaceholder: "Detectado a partir do token de acesso, quando possível",
      intro: (name: string) => `Use um token de conta quando não houver login no ${name} neste computador.`,
      codexNote: "Cole o token de acesso do seu login do ChatGPT.",
      cursorNote:
        "Cole o token de sessão do seu login do Cursor: o valor do cookie WorkosCursorSessionToken que o seu navegador guarda para cursor.com depois que você entra lá.",
      unsupported: "Tokens de conta não são uma interface oficial e podem parar de funcionar.",
      storage: "O token fica no seu chaveiro, nunca nas configurações.",
      submit: "Conectar com token",
      checking: "Verificando token…",
      failed: "Não foi possível conectar com o token. Tente novamente.",
    },
    profiles: {
      heading: "Várias contas locais",
      added: (n: number) =>
        plural(n, { one: `${formatNumber(n)} adicionada`, other: `${formatNumber(n)} adicionadas` }),
      intro: "Adicione outra pasta de perfil local para acompanhar uma segunda conta do mesmo provedor.",
      folders: "Cada pasta deve ser uma pasta de perfil dentro da sua pasta pessoal, e não a pasta padrão do provedor.",
      provider: "Provedor",
      label: "Nome da conta",
      labelPlaceholder: "Conta pessoal",
      directory: "Pasta do perfil local",
      directoryPlaceholder: "Caminho absoluto do seu perfil local",
      add: "Adicionar conta local",
      checking: "Verificando perfil…",
      previewRefused: "Adicione contas locais no app para desktop. A prévia no navegador não lê perfis locais.",
      failed: "Não foi possível conectar este perfil local.",
      duplicate: "Este perfil local já está conectado.",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: " (pausado)",
      pausedForToken: " (pausado pela conexão com token)",
      activate: "Ativar perfil",
      remove: "Remover",
      removeNamed: (label: string) => `Remover ${label}`,
    },
    keychain: {
      unlock: "Desbloquear conexão salva",
      unlockShort: "Desbloquear",
      unlockNamed: (name: string) => `Desbloquear conexão salva de ${name}`,
      title: (name: string) => `Desbloquear conexão de ${name}`,
      intro: "Seu chaveiro mantém esta conexão salva bloqueada.",
      continueNote: "Continue e permita o acesso quando seu desktop pedir para desbloquear o chaveiro.",
      allowNote: "O Tessaline lê apenas esta conexão salva.",
      continue: "Desbloquear o chaveiro",
      waiting: "Aguardando o chaveiro…",
      refused: "O acesso ao chaveiro não foi concedido. Sua conexão salva não foi alterada.",
      needsPermission: "O chaveiro precisa de permissão para ler esta conexão salva.",
    },
    additional: {
      heading: "Mais provedores",
      intro: "Conecte outros provedores de IA que você usa. Cada um lê apenas o próprio uso.",
      search: "Pesquisar provedores",
      filter: "Filtrar provedores",
      filters: { all: "Todos", connected: "Conectados", attention: "Requer atenção", api: "API", local: "Arquivos locais", cli: "CLI" },
      noMatch: "Nenhum provedor encontrado.",
      reading: "Lendo uso…",
      attention: "Requer atenção",
      replaceKey: (name: string) => `Substituir chave de ${name}`,
      replaceKeyTitle: "Substituir chave",
      disconnecting: "Desconectando…",
      removeFailed: "Não foi possível remover a credencial do provedor. Tente desconectar novamente.",
      other: "Outros provedores solicitados",
      otherIntro: "O Tessaline ainda não consegue ler estes provedores.",
      trackingUnavailable: "Acompanhamento indisponível",
      openDashboard: (name: string) => `Abrir painel de ${name}`,
      openDashboardTitle: "Abrir painel · acompanhamento indisponível",
      dashboardFailed: "Não foi possível abrir o painel do provedor.",
      localAccess: "O Tessaline lê os arquivos deste provedor neste computador. Nada é enviado pela rede.",
      cliAccess: (name: string) => `O Tessaline executa a ferramenta de linha de comando ${name} instalada para ler seu uso.`,
      apiAccess: (hosts: string) => `Requisições somente leitura vão para ${hosts}.`,
      label: "Nome da conta",
      acknowledge: "Permitir a conexão somente leitura de uso deste provedor.",
      localStorage: "Nenhuma chave é armazenada.",
      cliStorage: "Nenhuma chave é armazenada; a ferramenta mantém o próprio login.",
      apiStorage: "A chave fica no seu chaveiro, nunca nas configurações.",
      checking: "Verificando provedor…",
      failed: "Não foi possível conectar este provedor.",
      amounts: (name: string) => `Valores informados por ${name}`,
      readingNamed: (name: string) => `Lendo uso de ${name}…`,
      cachedFrom: (time: string) => `Uso em cache de ${time}.`,
      cachedExpired: "A leitura em cache expirou.",
      reportedBy: (name: string, time: string) =>
        `Informado por ${name} · ${time}. Saldos e créditos são separados das estimativas locais de valor de tokens.`,
      dashboard: "Painel de uso",
      retry: "Tentar de novo",
    },
    legal: {
      title: "Antes de conectar",
      intro:
        "O Tessaline lê suas cotas de IA neste computador com os logins que você já usa. Leia primeiro a licença e as informações de privacidade.",
      agree: "Concordo com a licença de uso pessoal e li as informações de privacidade.",
      accept: "Concordar e continuar",
      quit: "Sair",
      quitFailed: "Saia do Tessaline pelo menu da bandeja.",
      license: "Ler a licença completa",
      privacy: "Privacidade e dados locais",
      notices: "Licenças de terceiros e links do código-fonte",
      noticesLoading: "Carregando avisos…",
      noticesFailed: "Não foi possível carregar os avisos. Consulte o arquivo THIRD_PARTY_NOTICES.txt fornecido com o aplicativo.",
      noticesRegion: "Avisos de terceiros",
      kilobytes: (n: number) => `${formatNumber(n)} KB`,
      showing: (shown: string, total: string) => `Mostrando ${shown} de ${total}`,
      showMore: "Mostrar mais",
    },
    renderFailure: {
      heading: "Algo deu errado.",
      body: "O Tessaline não conseguiu mostrar este painel. Suas configurações e conexões não foram alteradas. Recarregue para tentar novamente.",
      reload: "Recarregar",
    },
  },
  settings: {
    panelResizeFailed: "Não foi possível redimensionar o painel.",
    startup: {
      heading: "Iniciar ao entrar",
      toggle: "Abrir o Tessaline ao entrar na sessão",
      description:
        "É ativado na primeira vez que o app instalado é aberto. Inicia discretamente na bandeja. Você pode desativar aqui; a configuração deste computador fica fora das importações de preferências.",
      readFailed: "A configuração de início do sistema está indisponível. Tente verificar novamente.",
      on: "O Tessaline será iniciado quando você entrar na sessão.",
      off: "Iniciar ao entrar desativado.",
      notConfirmed: "O sistema não confirmou a configuração de início solicitada.",
      changeFailed: "Não foi possível alterar a configuração de início do sistema. Verifique as permissões e tente novamente.",
      retry: "Verificar configuração de início novamente",
    },
    pinned: {
      heading: "Manter painel aberto",
      toggle: "Manter o uso visível sobre outros apps",
      description:
        "O painel continua aberto quando o foco vai para outro app. Clique no ícone da bandeja para ocultá-lo. Desativa quando o Tessaline é encerrado.",
      readFailed: "A configuração do painel está indisponível.",
      changeFailed: "Não foi possível alterar a configuração do painel. Tente novamente.",
      retry: "Verificar configuração do painel novamente",
    },
    shortcut: {
      heading: "Atalho de teclado",
      description: "Abra o Tessaline de qualquer app. Usa Ctrl. Começa desativado; combinações já em uso ficam com o outro app.",
      modifiers: "Modificadores",
      modifiersLabel: "Modificadores do atalho",
      shift: "Ctrl+Shift",
      alt: "Ctrl+Alt",
      letter: "Letra",
      letterLabel: "Letra do atalho",
      apply: "Aplicar atalho",
      remove: "Remover atalho",
      active: (shortcut: string) => `Ativo: ${shortcut}`,
      none: "Nenhum atalho de teclado ativo.",
      chooseOnDesktop: "Sua área de trabalho pede que você escolha as teclas nas próprias configurações de atalhos dela. Depois de escolhidas, elas abrem o Tessaline.",
      waitingForDesktop: (shortcut: string) => `Aguardando sua área de trabalho atribuir ${shortcut}. Quando ela fizer isso, as teclas abrirão o Tessaline.`,
      notSaved: "O atalho mudou nesta sessão, mas não pôde ser salvo para a próxima vez.",
      failed: "Não foi possível alterar o atalho. Tente novamente.",
    },
    diagnostics: {
      heading: "Diagnóstico",
      export: "Exportar diagnóstico",
      refresh: "Atualizar diagnóstico",
      clear: "Limpar histórico de diagnóstico",
      preview: "Prévia do diagnóstico",
      saved: "Diagnóstico salvo neste computador. Nada foi enviado.",
      cancelled: "Exportação cancelada.",
      failed: "Não foi possível salvar o diagnóstico. Tente exportar novamente.",
      refreshed: "Instantâneo de diagnóstico atualizado.",
      cleared: "Tempos de diagnóstico recentes apagados da memória.",
    },
    refresh: {
      heading: "Atualização automática",
      description: "Mantenha suas cotas sempre atualizadas.",
      minutes: (n: number) => `${formatNumber(n)} min`,
      hour: "1 hora",
    },
    usageMode: { heading: "Modo de uso", description: "Escolha o que as barras mostram.", left: "Disponível", used: "Usado" },
    trayMetric: {
      heading: "Cota na bandeja",
      description: "Escolha qual cota retornada mostrar. Se não houver, usa o primeiro período disponível.",
      session: "Sessão",
      weekly: "Semanal",
      lowest: "Menor restante",
    },
    trayProviders: {
      heading: "Provedores na bandeja",
      description: "Mostre o provedor aberto ou vários lado a lado, na ordem da barra lateral. Leituras em cache aparecem esmaecidas.",
      one: "Um",
      upTo: (n: number) => `Até ${formatNumber(n)}`,
    },
    trayPin: {
      heading: "Fixar um medidor na bandeja",
      account: "Conta",
      follow: "Seguir a visualização atual",
      unavailable: "Uso indisponível",
      window: "Período da cota",
      allowance: "Cota na bandeja",
    },
    pacing: {
      heading: "Projeção de uso",
      toggle: "Mostrar o ritmo quando a duração do período for conhecida",
      description: "Uma estimativa linear a partir do uso até agora. A forma de trabalhar pode mudar; isto não é uma cota garantida.",
    },
    spacing: {
      heading: "Espaçamento da visão geral",
      toggle: "Visão geral compacta",
      description: "Mantém as mesmas leituras com menos espaço entre provedores e linhas de cota.",
    },
    resetStyle: { heading: "Contadores de renovação", description: "Contagem regressiva ou data e hora.", relative: "Relativo", absolute: "Absoluto" },
    timeFormat: { heading: "Formato de hora", auto: "Automático", hours: (n: number) => `${formatNumber(n)} horas` },
    theme: {
      heading: "Aparência",
      description: "Sistema acompanha seu dispositivo automaticamente.",
      system: "Sistema",
      light: "Claro",
      dark: "Escuro",
      systemLabel: "tema do sistema",
      lightLabel: "tema claro",
      darkLabel: "tema escuro",
    },
    providers: {
      heading: "Provedores",
      description: "Mostre, oculte e organize sua lista.",
      up: (name: string) => `Mover ${name} para cima`,
      down: (name: string) => `Mover ${name} para baixo`,
      manage: "Gerenciar conexões",
      more: "Outras conexões estão disponíveis em Mais provedores.",
    },
    layout: {
      heading: "Layout da visão geral",
      description:
        "Os cartões da visão geral começam recolhidos. Clique no título de um provedor para expandir ou recolher o cartão. Medidores, valores e avisos continuam visíveis; as páginas de detalhes mantêm o layout completo.",
      restore: "Restaurar layout da visão geral",
      restoreNote:
        "Recolhe os cartões e redefine a ordem dos provedores e a cota da bandeja. Mantém tema, visibilidade, espaçamento, atualização, alertas, notificações e conexões.",
      restored: "Cartões da visão geral recolhidos, ordem dos provedores e cota da bandeja restauradas.",
      undo: "Desfazer redefinição do layout",
      undone: "Layout anterior da visão geral restaurado.",
    },
    backup: {
      heading: "Backup das configurações",
      description:
        "Exporte ou restaure as preferências de exibição, incluindo a visibilidade e a ordem dos provedores. Conexões, contas locais, alertas e consentimento ficam neste dispositivo.",
      export: "Exportar preferências",
      import: "Importar preferências",
      file: "Arquivo de preferências",
      exported: "Preferências exportadas.",
      cancelled: "Exportação cancelada.",
      exportFailed: "Não foi possível salvar as preferências. Tente exportar novamente.",
      importCancelled: "Importação cancelada.",
      refused: "Escolha um arquivo JSON de preferências do Tessaline válido, de até 64 KiB. Nenhuma configuração foi alterada.",
      title: "Importar preferências de exibição?",
      willChange: "Estas configurações serão alteradas:",
      matches: "Este arquivo corresponde às suas preferências de exibição atuais.",
      kept: "Suas conexões, contas locais, alertas e opções de privacidade são mantidos. Esta importação não conecta nenhum provedor.",
      apply: "Aplicar preferências",
      imported: "Preferências de exibição importadas. Conexões, alertas e consentimento foram mantidos.",
      undo: "Desfazer importação de preferências",
      undone: "Preferências de exibição anteriores restauradas.",
      fields: {
        theme: "Aparência",
        remaining: "Modo de uso",
        refreshMinutes: "Intervalo de atualização",
        enabled: "Visibilidade dos provedores",
        resetStyle: "Contadores de renovação",
        timeFormat: "Formato de hora",
        providerOrder: "Ordem dos provedores",
        historyDays: "Período do histórico",
        pacing: "Projeção de uso",
        compactOverview: "Espaçamento da visão geral",
        trayMetric: "Cota na bandeja",
      },
    },
    alerts: {
      heading: "Alertas de uso personalizados",
      description:
        "Alertas no app a partir de cotas conectadas e atualizadas enquanto o Tessaline está em execução. O Claude exige acesso ao uso ao vivo. Valores em cache, expirados, de histórico local e de demonstração não disparam alertas.",
      region: "Alertas de uso",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name}: ${label} está ${used}% usado (alerta em ${threshold}%).`,
      dismiss: "Dispensar",
      dismissLabel: (message: string) => `Dispensar ${message}`,
      provider: "Provedor",
      threshold: "Alertar em % usado",
      add: "Adicionar alerta",
      rule: (name: string, threshold: string) => `${name} · ${threshold}% usado`,
      remove: "Remover",
      removeLabel: (name: string, threshold: string) => `Remover alerta de ${threshold}% de ${name}`,
    },
    notifications: {
      heading: "Notificações da área de trabalho",
      toggle: "Enviar notificações de uso",
      intro: (status: string) =>
        `${status} Os avisos mostram o provedor, o nome da cota e o evento, sem nomes de conta. O modo Não perturbe e as preferências de notificação da área de trabalho determinam se eles aparecem.`,
      status: {
        preview: "Disponível no app para desktop instalado.",
        unavailable: "As configurações de notificação do sistema estão indisponíveis.",
        authorized: "Notificações permitidas pelo sistema.",
        provisional: "Sua área de trabalho permite notificações discretas.",
        denied: "Notificações bloqueadas nas configurações de notificação do sistema.",
        notDetermined: "Ative para pedir permissão ao sistema.",
        checking: "Verificando as configurações de notificação…",
      },
      low: "Menos de 10% da cota disponível",
      thresholds: "Limiares dos alertas de uso personalizados",
      pace: "O ritmo se aproxima do limite ou o ultrapassa",
      reset: "Avisar antes da renovação",
      resetLabel: "Lembrete antes da renovação",
      off: "Desativado",
      details:
        "Cada aviso é enviado uma única vez por período de cota e só volta depois que esse período se renova. No máximo três avisos são enviados juntos, no máximo uma vez por minuto. Valores em cache, de exemplo, de histórico local e desatualizados nunca geram notificações.",
      deniedHelp:
        "As notificações do Tessaline estão desativadas nas configurações de notificação da área de trabalho. Permita-as lá e verifique novamente.",
      openSettings: "Abrir configurações de notificação",
      recheck: "Verificar configurações de notificação novamente",
      history: "Histórico de notificações",
      historyDescription:
        "O Tessaline registra os avisos que já solicitou, para que nenhum se repita no mesmo período de cota. Limpar o histórico permite reenviar os avisos ainda pendentes e retoma as notificações pausadas.",
      clearHistory: "Limpar histórico de notificações",
      notSaved: "Não foi possível salvar as preferências de notificação. Tente novamente.",
      readFailed: "Não foi possível ler as configurações de notificação do sistema. Tente verificar novamente.",
      notAllowed:
        "As notificações não estão permitidas. Permita o Tessaline nas configurações de notificação do sistema e verifique novamente.",
      requestFailed:
        "Não foi possível solicitar a permissão de notificação. Confira as configurações de notificação da área de trabalho e tente novamente.",
      storageFailed:
        "Não foi possível ler ou salvar o histórico de notificações. Notificações pausadas: libere espaço ou limpe o histórico e tente novamente.",
      clearFailed: "Não foi possível limpar o histórico de notificações. Verifique o armazenamento disponível e tente novamente.",
      openFailed: "Abra Notificações nas configurações da área de trabalho e permita o Tessaline.",
      paused: (reason: string) =>
        `${reason} Notificações pausadas; limpe o histórico para tentar de novo os alertas que falharam.`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "Período móvel de 5 horas",
  "A private Claude renewal workspace could not be created.":
    "Não foi possível criar um espaço de trabalho privado para a renovação do Claude.",
  "A private Codex token session could not be created.":
    "Não foi possível criar uma sessão privada para o token do Codex.",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "Não foi possível verificar uma conexão segura com o provedor. Se uma verificação HTTPS de antivírus, um filtro de rede ou um proxy inspeciona o tráfego, confirme que o certificado dele é confiável para o seu sistema operacional e tente novamente.",
  "API key":
    "Chave de API",
  "Access token":
    "Token de acesso",
  "Account balance":
    "Saldo da conta",
  "Account lifetime spend":
    "Gasto total da conta",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "Cota da conta informada pela solicitação de controle get_usage_info do Qoder CLI. Nenhum prompt é enviado, e os créditos da sessão não são somados ao uso da conta. O Qoder gerencia o próprio login. Nenhum horário de renovação ou conversão em dólares é deduzido.",
  "Account token could not be secured.":
    "Não foi possível proteger o token de conta.",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "Limites do Go para toda a conta, informados pelo OpenCode. Saldos do Zen e o histórico local de solicitações não fazem parte desta conexão.",
  "Add-on allowance":
    "Cota adicional",
  "Agent usage":
    "Uso do agente",
  "Agentic research remaining":
    "Pesquisa com agente restante",
  "Antigravity OAuth access token":
    "Token de acesso OAuth do Antigravity",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "Resumo da cota do Cloud Code de produção do Antigravity com um token de acesso OAuth fornecido. Pools ausentes continuam indisponíveis. O Argon fica separado; sem modelo substituto fictício, descoberta de porta local ou renovação OAuth. O plano não é deduzido.",
  "Argon weekly":
    "Argon semanal",
  "Available requests":
    "Solicitações disponíveis",
  "Balance":
    "Saldo",
  "Billing-period energy":
    "Energia do período de cobrança",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "Cota do BytePlus Coding Plan da identidade ativa do Ark CLI. Os períodos pessoais e os de vagas de equipe vinculadas ficam separados; sem varredura de vagas pelo administrador nem estimativa em dólares ou tokens. O CLI gerencia o próprio login; o Tessaline nunca altera o perfil nem inicia um login.",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "Cota do Kiro IDE em cache no horário em que foi salva, válida por no máximo 15 minutos. Abra o painel da conta do Kiro para atualizá-la. Nenhuma credencial é lida, nenhum token é renovado e nenhuma solicitação ao vivo é feita.",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "Cota em cache do JetBrains IDE atualizado mais recentemente, no horário de modificação do arquivo. Atualize o AI Assistant nesse IDE para renová-la. Várias contas de IDE não são combinadas.",
  "Character allowance":
    "Cota de caracteres",
  "Characters used":
    "Caracteres usados",
  "Chat":
    "Chat",
  "Choose a 30, 90, or 365 day history window.":
    "Escolha um período de histórico de 30, 90 ou 365 dias.",
  "Choose a JSON file up to 64 KiB.":
    "Escolha um arquivo JSON de até 64 KiB.",
  "Choose a local file for the export.":
    "Escolha um arquivo local para a exportação.",
  "Choose a local preferences file.":
    "Escolha um arquivo de preferências local.",
  "Choose a local profile directory inside your own home folder.":
    "Escolha um diretório de perfil local dentro da sua pasta pessoal.",
  "Choose a regular JSON file.":
    "Escolha um arquivo JSON comum.",
  "Choose an absolute local profile directory under your home folder.":
    "Escolha um diretório de perfil local com caminho absoluto dentro da sua pasta pessoal.",
  "Choose one to three usage notifications.":
    "Escolha de uma a três notificações de uso.",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "O Claude Code ainda não conseguiu renovar o acesso ao uso. O Tessaline tentará novamente de forma automática.",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "O Claude Code não conseguiu iniciar a renovação automática. Atualize o Claude Code CLI oficial.",
  "Claude renewal is unavailable. Restart Tessaline.":
    "A renovação do Claude está indisponível. Reinicie o Tessaline.",
  "Claude session":
    "Sessão do Claude",
  "Claude subscription tokens are not supported.":
    "Tokens de assinatura do Claude não são compatíveis.",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "Tokens de assinatura do Claude não são compatíveis. A conexão com o histórico local é opcional.",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "Tokens de assinatura do Claude não são compatíveis. Use a conexão opcional com o histórico local.",
  "Claude weekly":
    "Claude semanal",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "Histórico de solicitações do Cline (VS Code/CLI antigo) neste dispositivo. Nesta fonte, os tokens de cache ficam separados. Nenhuma cota da conta, cobrança ou titularidade da conta é deduzida.",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "Somente saldos na nuvem. Membros da equipe podem compartilhar estes saldos. Modelos locais não são contabilizados.",
  "Cloud project ID":
    "ID do projeto do Cloud",
  "Codex app-server initialization failed. Update the official CLI.":
    "Falha ao inicializar o app-server do Codex. Atualize o CLI oficial.",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "O Codex não aceitou o token de conta. Verifique o token e o ID da conta e, se necessário, atualize o CLI oficial.",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "O Codex não conseguiu ler as cotas. Entre pelo CLI oficial; contas somente com chave de API podem não fornecer cotas do plano.",
  "Codex quota lookup timed out. Local history is still available.":
    "A consulta de cotas do Codex esgotou o tempo. O histórico local continua disponível.",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "Cotas de solicitações do Coding Plan no console da região selecionada. A cota de cinco horas se renova de forma contínua. Token Plan, cobrança por tokens de modelo e outras regiões ficam de fora; sem renovação de credenciais.",
  "Completions":
    "Conclusões",
  "Credit balance":
    "Saldo de créditos",
  "Credits":
    "Créditos",
  "Credits remaining":
    "Créditos restantes",
  "Current overage":
    "Excedente atual",
  "Cursor models":
    "Modelos do Cursor",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "O Cursor retornou um login incompatível. Entre novamente no Cursor ou conecte um token de acesso de conta.",
  "Cursor's decrypted sign-in is not supported.":
    "O login descriptografado do Cursor não é compatível.",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "O login criptografado do Cursor está malformado. Entre novamente no Cursor.",
  "Cursor's encrypted sign-in version is not supported.":
    "A versão do login criptografado do Cursor não é compatível.",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "Não foi possível abrir o login local do Cursor. Feche e reabra o Cursor e tente novamente.",
  "Cursor's sign-in database is unavailable.":
    "O banco de dados de login do Cursor está indisponível.",
  "Cursor's sign-in key could not be derived.":
    "Não foi possível derivar a chave de login do Cursor.",
  "DIEM balance":
    "Saldo DIEM",
  "Daily":
    "Diário",
  "DeepSeek reports insufficient balance for API calls.":
    "O DeepSeek informa saldo insuficiente para chamadas de API.",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "O Duck.ai ainda não oferece dados de uso que o Tessaline consiga ler.",
  "Edit prediction limit":
    "Limite de previsões de edição",
  "Edit predictions":
    "Previsões de edição",
  "Edit predictions used":
    "Previsões de edição usadas",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "Ative o uso ao vivo do Claude em Conexões para ler os limites ao vivo. O histórico local continua disponível.",
  "Energy remaining":
    "Energia restante",
  "Enter a valid account access token without spaces or line breaks.":
    "Digite um token de acesso de conta válido, sem espaços nem quebras de linha.",
  "Enter a valid provider API key or access token without whitespace.":
    "Digite uma chave de API ou um token de acesso válido do provedor, sem espaços.",
  "Enter a valid provider project or account ID.":
    "Digite um ID de projeto ou de conta válido do provedor.",
  "Enter an account access token, not an API key.":
    "Digite um token de acesso de conta, não uma chave de API.",
  "Enter the provider access token and its project or account ID.":
    "Digite o token de acesso do provedor e o ID do projeto ou da conta.",
  "Enter your positive numeric Zed user ID.":
    "Digite o seu ID de usuário do Zed (um número positivo).",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "Endpoint experimental de limite de taxa para consumidores, com um token de acesso de conta fornecido. Saldo de cobrança da API, extração de credenciais do navegador ou do app e contorno de desafios não estão incluídos. Nenhuma cota total ou horário de renovação é deduzido.",
  "External or custom XML entities are not supported.":
    "Entidades XML externas ou personalizadas não são compatíveis.",
  "Extra balance":
    "Saldo extra",
  "Extra usage balance":
    "Saldo de uso extra",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "Limites da organização padrão do Factory a partir de um token de acesso fornecido explicitamente. Sem renovação de credenciais, descoberta de login local ou uso do pool de tokens antigo como alternativa.",
  "Fireworks API key":
    "Chave de API do Fireworks",
  "Fireworks account ID":
    "ID da conta do Fireworks",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "Resumo de cobrança tarifada do Fireworks nas últimas 30 datas UTC, incluindo hoje. Os custos diários podem chegar com atraso. Não é um saldo de créditos, uma cota do Fire Pass nem uma fatura paga, e não é somado às estimativas locais de custo.",
  "Free":
    "Gratuito",
  "Free allowance":
    "Cota gratuita",
  "Free balance":
    "Saldo gratuito",
  "Free credit allowance":
    "Cota de créditos gratuitos",
  "Free credits remaining":
    "Créditos gratuitos restantes",
  "Free tier":
    "Plano gratuito",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "Cota do Gemini Code Assist para o token OAuth e o projeto do Cloud fornecidos. Os buckets de modelos ficam separados. Sem deduções, integração de projeto ou renovação de credenciais.",
  "Gemini OAuth access token":
    "Token de acesso OAuth do Gemini",
  "GitHub OAuth access token":
    "Token de acesso OAuth do GitHub",
  "Granted credits":
    "Créditos concedidos",
  "Included balance":
    "Saldo incluído",
  "Individual credits":
    "Créditos individuais",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "Instale o BytePlus Ark CLI oficial e entre nele antes de conectar.",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "Instale o Codex CLI oficial e entre nele para ler as cotas. O histórico local continua funcionando.",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "Instale o Codex CLI oficial para usar um token de conta fornecido. Não é preciso entrar no CLI nem ter histórico local.",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "Instale o Qoder CLI oficial, entre nele e conecte novamente.",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "Instale o Claude Code CLI nativo oficial para renovar o acesso ao uso automaticamente.",
  "Invalid panel resize request":
    "Solicitação de redimensionamento do painel inválida",
  "Invalid usage notification.":
    "Notificação de uso inválida.",
  "Invalid usage wake request.":
    "Solicitação de despertar para o uso inválida.",
  "Key allowance":
    "Cota da chave",
  "Key remaining allowance":
    "Cota restante da chave",
  "Key spend this month":
    "Gasto da chave este mês",
  "Key spend this week":
    "Gasto da chave esta semana",
  "Key spend today":
    "Gasto da chave hoje",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "O Kimi retornou campos de cota conflitantes. Os contadores ao vivo são exibidos; as proporções contraditórias foram omitidas.",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "O Kiro não tem uma cota salva com data. Abra primeiro o painel da conta.",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "O Kiro não tem uma cota salva compatível e dentro da validade. Nenhuma cota zerada foi deduzida.",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "A cota salva do Kiro tem mais de 15 minutos ou um horário no futuro. Atualize o painel da conta no Kiro.",
  "Labs remaining":
    "Labs restantes",
  "Last 30 days":
    "Últimos 30 dias",
  "Legacy credit allowance":
    "Cota de créditos antigos",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "Dados de conta de créditos antiga da consulta de uso somente leitura do Warp. Contas cobradas em dólares podem não expor estes campos. Concessões do espaço de trabalho e do usuário não são combinadas; os créditos não são convertidos em dólares.",
  "Legacy credits used":
    "Créditos antigos usados",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "Não foi possível interpretar os registros de uso locais. Nenhum uso zerado foi deduzido.",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "O Microsoft Copilot ainda não oferece dados de uso que o Tessaline consiga ler.",
  "Missing IDE quota allowance.":
    "Falta a cota do IDE.",
  "Missing IDE quota usage.":
    "Falta o uso da cota do IDE.",
  "Monthly":
    "Mensal",
  "Monthly cap":
    "Limite mensal",
  "Monthly characters":
    "Caracteres mensais",
  "Monthly credits remaining":
    "Créditos mensais restantes",
  "Monthly included credits":
    "Créditos mensais incluídos",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "Histórico do dispositivo do Muse: total_tokens informado quando disponível; caso contrário, somente input_tokens + output_tokens registrados. Os campos de cache e raciocínio nunca são somados à parte. Não é uma cota de assinatura nem uma fatura.",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "O Neuralwatt não informa uma assinatura ativa. Os saldos disponíveis são exibidos.",
  "No JetBrains IDE settings were found.":
    "Nenhuma configuração de JetBrains IDE foi encontrada.",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "Nenhum uso ativo do Coding Plan foi retornado para este login de console e esta região. Nenhuma cota foi deduzida.",
  "No active Cursor allowance is available for this account.":
    "Não há cota ativa do Cursor disponível para esta conta.",
  "No bounded saved Kiro quota was found.":
    "Nenhuma cota salva do Kiro com validade foi encontrada.",
  "No key required":
    "Nenhuma chave necessária",
  "No local usage files could be read.":
    "Não foi possível ler nenhum arquivo de uso local.",
  "No readable Kiro IDE state was found.":
    "Nenhum estado legível do Kiro IDE foi encontrado.",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "Nenhum diretório de uso local legível foi encontrado. Abra o provedor e registre algum uso primeiro.",
  "No recorded session files were found. Use the provider first.":
    "Nenhum arquivo de sessão registrado foi encontrado. Use o provedor primeiro.",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "Nenhuma cota salva do AI Assistant foi encontrada. Abra primeiro o AI Assistant no seu IDE.",
  "No saved token. Add a connection in Connections.":
    "Nenhum token salvo. Adicione uma conexão em Conexões.",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "Nenhum arquivo de uso local compatível foi encontrado. Abra o provedor e registre algum uso primeiro.",
  "No supported provider profile was found in that directory.":
    "Nenhum perfil de provedor compatível foi encontrado nesse diretório.",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "Nenhum uso compatível do Cline por solicitação foi encontrado. Os formatos de sessão atuais do SDK e as solicitações excluídas agregadas não são tratados como uso diário.",
  "Not available yet":
    "Ainda não disponível",
  "Notification permission could not be requested.":
    "Não foi possível solicitar permissão para notificações.",
  "Notification settings could not be read.":
    "Não foi possível ler as configurações de notificação.",
  "On-demand":
    "Sob demanda",
  "On-demand (team)":
    "Sob demanda (equipe)",
  "Open the installed app before enabling Start at login.":
    "Abra o app instalado antes de ativar Iniciar ao entrar.",
  "Opus":
    "Opus",
  "Orb usage":
    "Uso do Orb",
  "Organization allowance":
    "Cota da organização",
  "Other models":
    "Outros modelos",
  "Paid balance":
    "Saldo pago",
  "Panel positioning failed":
    "Falha ao posicionar o painel",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "Histórico parcial de solicitações do Cline. Linhas agregadas de solicitações excluídas ou de subagentes sem data original foram excluídas. Nenhuma cota da conta ou cobrança é deduzida.",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "Histórico parcial do dispositivo: alguns registros não puderam ser lidos. Nenhuma cota da conta ou situação de cobrança é deduzida.",
  "Pay as you go":
    "Pagamento por uso",
  "Pay-as-you-go cap":
    "Limite do pagamento por uso",
  "Personal":
    "Pessoal",
  "Personal credits used":
    "Créditos pessoais usados",
  "Plan allowance":
    "Cota do plano",
  "Pro":
    "Pro",
  "Pro trial":
    "Avaliação do Pro",
  "Provider credential could not be secured.":
    "Não foi possível proteger a credencial do provedor.",
  "Purchased credits":
    "Créditos comprados",
  "Purchased credits remaining":
    "Créditos comprados restantes",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "O Qoder não conseguiu ler o uso da conta. Abra o Qoder e verifique o login.",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "O Qoder fechou a saída sem retornar o uso. Atualize o Qoder e tente novamente.",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "O Qoder travou ou foi encerrado à força antes de retornar o uso. Tente novamente ou reinstale o Qoder se isso continuar acontecendo.",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "O Qoder não retornou o uso a tempo. Abra o Qoder, entre e tente novamente.",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "O Qoder foi encerrado sem retornar o uso. Execute o Qoder em um terminal para verificar o login e tente novamente.",
  "Qoder input is unavailable.":
    "A entrada do Qoder está indisponível.",
  "Qoder output is unavailable.":
    "A saída do Qoder está indisponível.",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "O Qoder solicitou uma ação interativa. Abra o Qoder separadamente; o Tessaline não aprova ferramentas nem ações de login.",
  "Qoder returned an unsupported usage response.":
    "O Qoder retornou uma resposta de uso incompatível.",
  "Qoder returned too many unrelated control messages.":
    "O Qoder retornou mensagens de controle não relacionadas demais.",
  "Qoder's usage request could not be sent.":
    "Não foi possível enviar a solicitação de uso do Qoder.",
  "Qoder's usage response could not be read.":
    "Não foi possível ler a resposta de uso do Qoder.",
  "Qoder's usage response exceeds the read limit.":
    "A resposta de uso do Qoder excede o limite de leitura.",
  "Queries remaining":
    "Consultas restantes",
  "Rated billing line items":
    "Itens de cobrança tarifados",
  "Rated cost · 30 UTC days":
    "Custo tarifado · 30 dias UTC",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "RPC de saldo do Amp somente leitura. Os dias de renovação arredondados e as taxas de reposição não são horários exatos de renovação.",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "Lê a cota de IA que os JetBrains IDEs guardam neste computador.",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "Lê as cotas de solicitações do Gemini CLI do seu projeto do Google Cloud com o seu token de acesso OAuth.",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "Lê o saldo da conta da sua chave de API do DeepSeek, em cada moeda que a conta tem.",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "Lê os saldos e os limites de taxa que o Venice informa para a sua chave de API.",
  "Reads the billing summary of your Fireworks account.":
    "Lê o resumo de cobrança da sua conta do Fireworks.",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "Lê a cota de caracteres da sua assinatura do ElevenLabs e quando ela se renova.",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "Lê o saldo de créditos e os gastos da sua equipe do Vercel AI Gateway.",
  "Reads the credits and limits of your Grok plan.":
    "Lê os créditos e os limites do seu plano do Grok.",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "Lê os créditos e as contagens de solicitações que o CrofAI informa para a sua chave de API.",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "Lê os créditos e a cota da assinatura da sua conta do Nous Portal.",
  "Reads the credits and subscription of your Command Code account.":
    "Lê os créditos e a assinatura da sua conta do Command Code.",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "Lê os créditos do seu login do Kiro a partir dos arquivos que o Kiro guarda neste computador.",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "Lê as cotas de previsões de edição e de prompts do seu plano do Zed.",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "Lê as cotas de energia e de solicitações do seu plano do Neuralwatt.",
  "Reads the free allowance and credit balance of your Amp account.":
    "Lê a cota gratuita e o saldo de créditos da sua conta do Amp.",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "Lê as cotas de modelos do seu login do Antigravity com o token de acesso OAuth dele.",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "Lê as cotas de solicitações premium e de chat do seu plano do GitHub Copilot.",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "Lê as cotas de prompts e de ferramentas do seu plano de programação do BigModel.",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "Lê as cotas de prompts e de ferramentas do seu plano de programação do Z.ai.",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "Lê os créditos de prompts e as cotas do seu plano do Windsurf.",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "Lê os prompts restantes do seu plano de programação do MiniMax na plataforma da China.",
  "Reads the prompts left in your MiniMax coding plan.":
    "Lê os prompts restantes do seu plano de programação do MiniMax.",
  "Reads the query counts that Perplexity reports for your account.":
    "Lê as contagens de consultas que o Perplexity informa para a sua conta.",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "Lê as cotas de solicitações do seu Alibaba Cloud Coding Plan.",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "Lê as cotas de solicitações do seu Alibaba Coding Plan no site da China.",
  "Reads the request allowances of your Kimi Code plan.":
    "Lê as cotas de solicitações do seu plano do Kimi Code.",
  "Reads the request allowances of your Synthetic subscription.":
    "Lê as cotas de solicitações da sua assinatura do Synthetic.",
  "Reads the request limits of your Warp plan.":
    "Lê os limites de solicitações do seu plano do Warp.",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "Lê o uso por sessão e semanal do seu plano do Ollama Cloud.",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "Lê as sessões que o pi registra neste computador, com as contagens de tokens.",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "Lê o limite de gastos da sua chave do OpenRouter e os créditos restantes na conta.",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "Lê o histórico de tarefas que o Cline registra neste computador, com as contagens de tokens e os custos.",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "Lê as cotas de tokens da sua organização do Factory Droid hospedada na Europa.",
  "Reads the token allowances of your Factory Droid organization.":
    "Lê as cotas de tokens da sua organização do Factory Droid.",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "Lê a cota de uso que o Pioneer informa para a sua chave de API.",
  "Reads the usage allowances of your Devin plan.":
    "Lê as cotas de uso do seu plano do Devin.",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "Lê o uso que o Meta Muse registra nos arquivos dele neste computador.",
  "Reads the usage that Xal records in its files on this computer.":
    "Lê o uso que o Xal registra nos arquivos dele neste computador.",
  "Reads the usage that Zcode records in its files on this computer.":
    "Lê o uso que o Zcode registra nos arquivos dele neste computador.",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "Lê os períodos de uso da sua assinatura do OpenCode Go ou Go Plus.",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "Lê as cotas do seu BytePlus Coding Plan pela ferramenta de linha de comando BytePlus Ark instalada neste computador.",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "Lê os seus créditos do Qoder pela ferramenta de linha de comando do Qoder instalada neste computador.",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "Registrado neste dispositivo no fuso horário local. Não é uma cota da conta, uma fatura nem a situação de uma assinatura.",
  "Reported usage":
    "Uso informado",
  "Request allowance":
    "Cota de solicitações",
  "Requests used":
    "Solicitações usadas",
  "Research remaining":
    "Pesquisa restante",
  "Saved IDE allowance":
    "Cota salva do IDE",
  "Saved bonus credits":
    "Créditos bônus salvos",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "A conexão salva está bloqueada. Abra Conexões e escolha Desbloquear conexão salva.",
  "Saved credential belongs to another provider.":
    "A credencial salva pertence a outro provedor.",
  "Saved credits":
    "Créditos salvos",
  "Saved provider credential could not be opened.":
    "Não foi possível abrir a credencial salva do provedor.",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "O token salvo pertence a outro provedor. Reconecte em Conexões.",
  "Saved token could not be opened. Replace it in Connections.":
    "Não foi possível abrir o token salvo. Substitua-o em Conexões.",
  "Saved trial credits":
    "Créditos de avaliação salvos",
  "Session":
    "Sessão",
  "Shared weekly pool":
    "Pool semanal compartilhado",
  "Sign in to Claude Code on this device, then refresh here.":
    "Entre no Claude Code neste dispositivo e depois atualize aqui.",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "Entre no Claude Code com a sua assinatura do Claude para ler os limites de uso.",
  "Sign in to Cursor on this device, then try again.":
    "Entre no Cursor neste dispositivo e tente novamente.",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "Entre pelo BytePlus Ark CLI e depois reconecte. O Tessaline não inicia um fluxo de login.",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "Alguns períodos do Factory estão ausentes ou expirados e foram omitidos. Nenhuma cota não usada foi deduzida. Esta conexão usa um token de acesso fornecido explicitamente; entre novamente no Droid quando ele expirar.",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "Alguns campos do provedor não estão disponíveis para esta credencial. Os valores disponíveis são exibidos.",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "Gasto este mês",
  "Student":
    "Student",
  "Subscription":
    "Assinatura",
  "Subscription credits":
    "Créditos da assinatura",
  "Team":
    "Team",
  "Team credit balance":
    "Saldo de créditos da equipe",
  "Team lifetime spend":
    "Gasto total da equipe",
  "Team seat":
    "Vaga de equipe",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "O Tessaline não conseguiu se conectar ao provedor. Verifique a sua conexão com a internet e as configurações de VPN ou proxy e tente novamente.",
  "The BytePlus usage reader could not complete.":
    "O leitor de uso do BytePlus não conseguiu concluir.",
  "The ChatGPT account ID is not valid.":
    "O ID da conta do ChatGPT não é válido.",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "O arquivo de credenciais do Claude Code pode ser lido por outros usuários. Restrinja as permissões dele antes de ativar o uso ao vivo.",
  "The Claude Code sign-in could not be checked.":
    "Não foi possível verificar o login do Claude Code.",
  "The Claude Code sign-in could not be read.":
    "Não foi possível ler o login do Claude Code.",
  "The Claude Code sign-in format is not supported.":
    "O formato do login do Claude Code não é compatível.",
  "The Claude Code sign-in is unexpectedly large.":
    "O login do Claude Code é inesperadamente grande.",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "O token de conta do Codex não consegue ler os limites da assinatura. Substitua-o em Conexões.",
  "The Codex app-server request could not be sent.":
    "Não foi possível enviar a solicitação ao app-server do Codex.",
  "The Codex app-server response exceeded the safe size limit.":
    "A resposta do app-server do Codex excedeu o limite de tamanho seguro.",
  "The Codex app-server returned an unsupported response.":
    "O app-server do Codex retornou uma resposta incompatível.",
  "The Codex quota lookup could not complete.":
    "Não foi possível concluir a consulta de cotas do Codex.",
  "The Codex token lookup could not complete.":
    "Não foi possível concluir a consulta do token do Codex.",
  "The Fireworks account ID is missing.":
    "Falta o ID da conta do Fireworks.",
  "The Fireworks usage endpoint is invalid.":
    "O endpoint de uso do Fireworks é inválido.",
  "The IDE configuration directory is unavailable.":
    "O diretório de configuração do IDE está indisponível.",
  "The IDE has not saved an AI Assistant quota.":
    "O IDE não salvou uma cota do AI Assistant.",
  "The IDE quota JSON is invalid.":
    "O JSON da cota do IDE é inválido.",
  "The IDE quota XML is invalid.":
    "O XML da cota do IDE é inválido.",
  "The IDE quota attribute cannot be decoded.":
    "Não é possível decodificar o atributo de cota do IDE.",
  "The IDE quota attribute is invalid.":
    "O atributo de cota do IDE é inválido.",
  "The IDE quota file exceeds the read limit.":
    "O arquivo de cota do IDE excede o limite de leitura.",
  "The IDE settings directory could not be inspected.":
    "Não foi possível inspecionar o diretório de configurações do IDE.",
  "The IDE settings entry could not be inspected.":
    "Não foi possível inspecionar a entrada de configurações do IDE.",
  "The Kiro database could not be configured.":
    "Não foi possível configurar o banco de dados do Kiro.",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "A solicitação ao console do Model Studio falhou. Verifique o login no console e as permissões do Coding Plan.",
  "The Qoder usage reader could not complete.":
    "O leitor de uso do Qoder não conseguiu concluir.",
  "The account token could not be removed.":
    "Não foi possível remover o token de conta.",
  "The account token could not be saved.":
    "Não foi possível salvar o token de conta.",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "O token de conta expirou ou não consegue ler os limites da assinatura. Substitua-o em Conexões.",
  "The app location could not be read.":
    "Não foi possível ler o local do app.",
  "The application is exiting.":
    "O aplicativo está sendo encerrado.",
  "The billing date range is unavailable.":
    "O intervalo de datas de cobrança está indisponível.",
  "The built-in provider catalog is unavailable.":
    "O catálogo de provedores integrado está indisponível.",
  "The built-in provider request is invalid.":
    "A solicitação ao provedor integrado é inválida.",
  "The changed login setting could not be verified.":
    "Não foi possível verificar a configuração de login alterada.",
  "The command could not complete.":
    "Não foi possível concluir o comando.",
  "The configuration directory is unavailable.":
    "O diretório de configuração está indisponível.",
  "The export could not be created in this folder.":
    "Não foi possível criar a exportação nesta pasta.",
  "The export could not be saved. The previous file was kept.":
    "Não foi possível salvar a exportação. O arquivo anterior foi mantido.",
  "The export dialog could not be opened.":
    "Não foi possível abrir a caixa de diálogo de exportação.",
  "The export format or size is invalid.":
    "O formato ou o tamanho da exportação é inválido.",
  "The home directory is unavailable.":
    "A pasta pessoal está indisponível.",
  "The import dialog could not be opened.":
    "Não foi possível abrir a caixa de diálogo de importação.",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "Não foi possível ler os bancos de dados locais do Zcode, ou eles têm um esquema de uso incompatível.",
  "The local profile directory could not be opened.":
    "Não foi possível abrir o diretório de perfil local.",
  "The local provider directory is unavailable.":
    "O diretório local do provedor está indisponível.",
  "The local session directory could not be read.":
    "Não foi possível ler o diretório de sessões local.",
  "The local session directory nesting exceeds the scan limit.":
    "O aninhamento do diretório de sessões local excede o limite de varredura.",
  "The local session entry could not be inspected.":
    "Não foi possível inspecionar a entrada de sessão local.",
  "The local session entry could not be read.":
    "Não foi possível ler a entrada de sessão local.",
  "The local usage directory could not be read.":
    "Não foi possível ler o diretório de uso local.",
  "The local usage file could not be inspected.":
    "Não foi possível inspecionar o arquivo de uso local.",
  "The local usage scan could not complete.":
    "Não foi possível concluir a varredura de uso local.",
  "The login default could not be saved.":
    "Não foi possível salvar o padrão de login.",
  "The login settings folder could not be created.":
    "Não foi possível criar a pasta de configurações de login.",
  "The login settings folder is unavailable.":
    "A pasta de configurações de login está indisponível.",
  "The official Codex app-server could not be started.":
    "Não foi possível iniciar o app-server oficial do Codex.",
  "The preferences file could not be checked.":
    "Não foi possível verificar o arquivo de preferências.",
  "The preferences file could not be opened.":
    "Não foi possível abrir o arquivo de preferências.",
  "The preferences file could not be read.":
    "Não foi possível ler o arquivo de preferências.",
  "The preferences file exceeds 64 KiB.":
    "O arquivo de preferências excede 64 KiB.",
  "The preferences file is not UTF-8 JSON.":
    "O arquivo de preferências não é JSON em UTF-8.",
  "The previous shortcut could not be released. Try again.":
    "Não foi possível liberar o atalho anterior. Tente novamente.",
  "The provider CLI returned an unsupported usage format.":
    "O CLI do provedor retornou um formato de uso incompatível.",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "O banco de dados do app do provedor é grande demais para ser copiado para leitura. Abra e feche o app uma vez e tente novamente.",
  "The provider app's database could not be copied for reading. Try again.":
    "Não foi possível copiar o banco de dados do app do provedor para leitura. Tente novamente.",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "Não foi possível copiar o banco de dados do app do provedor para leitura: a pasta de execução do Tessaline está cheia ou sem permissão de escrita.",
  "The provider app's database is damaged and cannot be read.":
    "O banco de dados do app do provedor está danificado e não pode ser lido.",
  "The provider app's database is busy. Try again.":
    "O banco de dados do app do provedor está ocupado. Tente novamente.",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "Não é possível ler o banco de dados do app do provedor: um arquivo ao lado dele não é um arquivo comum.",
  "The provider access token is missing.":
    "Falta o token de acesso do provedor.",
  "The provider could not be reached. Check your connection and try again.":
    "Não foi possível acessar o provedor. Verifique a sua conexão e tente novamente.",
  "The provider credential changed during refresh. Try again.":
    "A credencial do provedor mudou durante a atualização. Tente novamente.",
  "The provider credential could not be saved.":
    "Não foi possível salvar a credencial do provedor.",
  "The provider did not respond in time. Check your connection and try again.":
    "O provedor não respondeu a tempo. Verifique a sua conexão e tente novamente.",
  "The provider is limiting requests.":
    "O provedor está limitando as solicitações.",
  "The provider is limiting requests. Wait for the retry time.":
    "O provedor está limitando as solicitações. Aguarde o horário para tentar novamente.",
  "The provider is limiting usage requests.":
    "O provedor está limitando as solicitações de uso.",
  "The provider is limiting usage requests. Wait for its retry time.":
    "O provedor está limitando as solicitações de uso. Aguarde o horário indicado para tentar novamente.",
  "The provider page could not be opened":
    "Não foi possível abrir a página do provedor",
  "The provider response could not be read.":
    "Não foi possível ler a resposta do provedor.",
  "The provider response format is not supported.":
    "O formato da resposta do provedor não é compatível.",
  "The provider response is unexpectedly large.":
    "A resposta do provedor é inesperadamente grande.",
  "The provider returned no supported usage limits. No values have been invented.":
    "O provedor não retornou limites de uso compatíveis. Nenhum valor foi inventado.",
  "The provider returned no supported usage or balance data. No values were invented.":
    "O provedor não retornou dados de uso ou de saldo compatíveis. Nenhum valor foi inventado.",
  "The provider returned no usage stream.":
    "O provedor não retornou nenhum fluxo de uso.",
  "The provider usage command timed out.":
    "O comando de uso do provedor esgotou o tempo.",
  "The provider usage reader could not start.":
    "Não foi possível iniciar o leitor de uso do provedor.",
  "The provider usage reader did not exit cleanly.":
    "O leitor de uso do provedor não foi encerrado corretamente.",
  "The provider usage reader did not finish.":
    "O leitor de uso do provedor não terminou.",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "O leitor de uso do provedor falhou. Abra o CLI dele e verifique o login.",
  "The provider usage response could not be read.":
    "Não foi possível ler a resposta de uso do provedor.",
  "The provider usage response has an unsupported format.":
    "A resposta de uso do provedor tem um formato incompatível.",
  "The provider usage response is too large.":
    "A resposta de uso do provedor é grande demais.",
  "The provider usage stream could not be read.":
    "Não foi possível ler o fluxo de uso do provedor.",
  "The provider usage stream exceeds the read limit.":
    "O fluxo de uso do provedor excede o limite de leitura.",
  "The saved IDE quota could not be opened.":
    "Não foi possível abrir a cota salva do IDE.",
  "The saved IDE quota could not be read.":
    "Não foi possível ler a cota salva do IDE.",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "A cota salva do IDE tem mais de 24 horas ou um horário no futuro. Atualize o AI Assistant no seu IDE.",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "O período da cota salva do IDE expirou. Atualize o AI Assistant no seu IDE.",
  "The saved Kiro quota has an unsupported format.":
    "A cota salva do Kiro tem um formato incompatível.",
  "The saved account token changed during refresh. Try again.":
    "O token de conta salvo mudou durante a atualização. Tente novamente.",
  "The saved account token could not be read.":
    "Não foi possível ler o token de conta salvo.",
  "The saved login default could not be read.":
    "Não foi possível ler o padrão de login salvo.",
  "The saved provider credential could not be read.":
    "Não foi possível ler a credencial salva do provedor.",
  "The saved provider credential could not be removed.":
    "Não foi possível remover a credencial salva do provedor.",
  "The saved token has an invalid size. Replace it in Connections.":
    "O token salvo tem um tamanho inválido. Substitua-o em Conexões.",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "Não foi possível desfazer a alteração do atalho. Reinicie o Tessaline antes de mudar as teclas de novo.",
  "The shortcut setting could not be changed.":
    "Não foi possível alterar a configuração do atalho.",
  "The shortcut setting is unavailable.":
    "A configuração do atalho está indisponível.",
  "The support export exceeds 64 KiB.":
    "A exportação para suporte excede 64 KiB.",
  "The system login setting could not be changed.":
    "Não foi possível alterar a configuração de login do sistema.",
  "The system login setting could not be changed. Check your system permissions.":
    "Não foi possível alterar a configuração de login do sistema. Verifique as permissões do sistema.",
  "The system login setting could not be checked.":
    "Não foi possível verificar a configuração de login do sistema.",
  "The system login setting could not be read.":
    "Não foi possível ler a configuração de login do sistema.",
  "The system login setting could not be verified.":
    "Não foi possível confirmar a configuração de login do sistema.",
  "The usage notification could not be queued.":
    "Não foi possível colocar a notificação de uso na fila.",
  "The usage refresh could not complete.":
    "Não foi possível concluir a atualização do uso.",
  "There are too many local usage files to read safely.":
    "Há arquivos de uso locais demais para ler com segurança.",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "Este token do Codex precisa de um ID de conta do ChatGPT. Digite o ID da conta com o token de acesso OAuth.",
  "This connection does not use a saved credential.":
    "Esta conexão não usa uma credencial salva.",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "Esta credencial não consegue ler os dados de uso do provedor. Verifique as permissões dela ou substitua-a.",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "Este é o perfil padrão do provedor. Use a conexão dele acima em vez de adicioná-lo duas vezes.",
  "This local provider has no usage reader.":
    "Este provedor local não tem leitor de uso.",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "Esta vaga gerenciada pela organização não informa uma cota pessoal em porcentagem. A cobrança da organização não é solicitada.",
  "This provider has no CLI usage reader.":
    "Este provedor não tem leitor de uso por CLI.",
  "This provider has no verified usage mapper.":
    "Este provedor não tem um mapeador de uso verificado.",
  "This provider's read-only integration is still under review.":
    "A integração somente leitura deste provedor ainda está em análise.",
  "This shortcut could not be registered. Choose another combination.":
    "Não foi possível registrar este atalho. Escolha outra combinação.",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "Este pool semanal também pode aparecer no Cursor. Ele é exibido separadamente e não é somado a uma cota combinada.",
  "Today":
    "Hoje",
  "Too many IDE settings directories to inspect safely.":
    "Há diretórios de configurações de IDE demais para inspecionar com segurança.",
  "Too many local session files to scan safely.":
    "Há arquivos de sessão locais demais para verificar com segurança.",
  "Too many session directories to scan safely.":
    "Há diretórios de sessão demais para verificar com segurança.",
  "USD balance":
    "Saldo em USD",
  "Unknown additional provider":
    "Provedor adicional desconhecido",
  "Unknown model":
    "Modelo desconhecido",
  "Unknown provider page":
    "Página de provedor desconhecida",
  "Unknown saved connection.":
    "Conexão salva desconhecida.",
  "Unsupported language":
    "Idioma incompatível",
  "Usage history could not be read.":
    "Não foi possível ler o histórico de uso.",
  "User bonus credits remaining":
    "Créditos bônus do usuário restantes",
  "Uses installed BytePlus Ark CLI":
    "Usa o BytePlus Ark CLI instalado",
  "Uses installed Qoder CLI":
    "Usa o Qoder CLI instalado",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "O Venice informa que o acesso à API não está permitido no momento.",
  "Web searches":
    "Pesquisas na web",
  "Weekly":
    "Semanal",
  "Yesterday":
    "Ontem",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "O seu login do Claude Code não consegue ler os limites de uso. Entre novamente no Claude Code com a sua conta do Claude.",
  "Your Claude Code sign-in has expired.":
    "O seu login do Claude Code expirou.",
  "Your Codex account token expired. Replace it in Connections.":
    "O seu token de conta do Codex expirou. Substitua-o em Conexões.",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "O seu login do Codex mudou. Atualize novamente para ler a conta atual.",
  "Your home directory could not be checked.":
    "Não foi possível verificar a sua pasta pessoal.",
  "Your home directory could not be found.":
    "Não foi possível encontrar a sua pasta pessoal.",
  "Your local sign-in could not be read.":
    "Não foi possível ler o seu login local.",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "O seu login no provedor mudou. Atualize novamente para ler a conta atual.",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "O seu login não consegue ler os limites de uso. Entre novamente pelo app do provedor.",
  "Your sign-in has expired. Sign in again using the provider app.":
    "O seu login expirou. Entre novamente pelo app do provedor.",
  "Zed access token":
    "Token de acesso do Zed",
  "Zed user ID":
    "ID de usuário do Zed",
};
