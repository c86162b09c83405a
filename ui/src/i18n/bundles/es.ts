import { formatNumber, plural } from "../format";
import type { Messages } from "../en";

// Spanish message tree. A no-break space joins a number to its unit and to the percent sign.
export const es: Messages = {
  common: {
    duration: {
      daysHours: (d: string, h: string) => `${d} d ${h} h`,
      hoursMinutes: (h: string, m: string) => `${h} h ${m} min`,
      minutes: (m: string) => `${m} min`,
    },
    units: {
      days: (n: number) =>
        plural(n, { one: `${formatNumber(n)} día`, many: `${formatNumber(n)} de días`, other: `${formatNumber(n)} días` }),
      hours: (n: number) =>
        plural(n, { one: `${formatNumber(n)} hora`, many: `${formatNumber(n)} de horas`, other: `${formatNumber(n)} horas` }),
      minutes: (n: number) =>
        plural(n, { one: `${formatNumber(n)} minuto`, many: `${formatNumber(n)} de minutos`, other: `${formatNumber(n)} minutos` }),
      seconds: (n: number) =>
        plural(n, { one: `${formatNumber(n)} segundo`, many: `${formatNumber(n)} de segundos`, other: `${formatNumber(n)} segundos` }),
      tokens: (count: number, text: string) => plural(count, { one: `${text} token`, many: `${text} de tokens`, other: `${text} tokens` }),
    },
    reset: {
      unavailable: "Hora de restablecimiento no disponible",
      due: "Restablecimiento pendiente",
      dueRefresh: "Restablecimiento pendiente · actualiza para ver los datos",
      at: (time: string) => `Se restablece: ${time}`,
      in: (duration: string) => `Se restablece en ${duration}`,
      startsOnFirstUse: "Empieza con el primer uso",
    },
    percentLeft: (n: string) => `Queda el ${n} %`,
    percentUsed: (n: string) => `${n} % usado`,
    cachedSuffix: " (en caché)",
    subscriptionPlan: "Suscripción",
    unavailable: "No disponible",
    unofficial: "No oficial",
    cursorUnofficial:
      "Usa un punto de acceso de Cursor no documentado, que Cursor no respalda y que puede cambiar o dejar de funcionar sin previo aviso.",
    notAffiliated: "Tessaline no está afiliado a Anthropic, OpenAI ni Anysphere (Cursor), ni cuenta con su respaldo.",
    claudeLive:
      "El uso en directo pide a Anthropic tus límites actuales de sesión y semanales con tu inicio de sesión de Claude Code.",
    claudeLocal: "Claude muestra el historial de uso registrado en este equipo.",
    done: "Listo",
    cancel: "Cancelar",
    closeDialog: "Cerrar el cuadro de diálogo",
    errors: {
      readFailed: "No se pudo leer el uso. Prueba a actualizar.",
      unreadableUsage: "No se pudieron leer los límites de uso.",
      historyReadFailed: "No se pudo leer el historial local registrado.",
      unsupportedSnapshot: "El proveedor devolvió datos de uso en un formato no admitido.",
      malformedReply: "La aplicación de escritorio envió una respuesta que no se pudo leer.",
      desktopUnavailable: "La conexión con la aplicación de escritorio de Tessaline no está disponible.",
      lookupTimeout: "La consulta de uso tardó demasiado. Vuelve a actualizar.",
    },
    language: {
      heading: "Idioma",
      description: "Tessaline usa el idioma del sistema, salvo que elijas otro aquí.",
      system: "Idioma del sistema",
      systemWith: (name: string) => `Idioma del sistema (${name})`,
    },
  },
  panel: {
    checkingLocal: "Comprobando las conexiones locales…",
    navigation: "Navegación del panel",
    content: "Contenido del panel",
    pages: {
      overview: "Resumen",
      costs: "Costes",
      connections: "Conexiones",
      help: "Ayuda",
      settings: "Ajustes",
    },
    titles: {
      overview: "Resumen",
      costs: "Coste",
      connections: "Conexiones",
      settings: "Ajustes",
      help: "Acerca de Tessaline",
      fallback: "Tessaline",
    },
    providerDetails: (name: string) => `Detalles de ${name}`,
    demoBadge: "Demo",
    refreshUsage: "Actualizar el uso",
    readingProvider: (name: string) => `Leyendo ${name}…`,
    defaultProfile: "Perfil predeterminado",
    badges: {
      localHistory: "Historial local",
      cachedQuotas: "Cuotas en caché",
      reading: "Leyendo…",
      rateLimited: "Limitado",
      signIn: "Iniciar sesión",
      unavailable: "No disponible",
    },
    overview: {
      empty: "Ten tus cuotas siempre a la vista.",
      chooseProviders: "Elegir proveedores",
      sampleSpend: "Gasto de ejemplo de hoy",
      lowAllowances: "Cuotas bajas",
      otherAccounts: (n: string) => `Otras cuentas (${n})`,
    },
    providerPage: {
      notConnected: "Este proveedor no está conectado.",
      connectionOptions: "Opciones de conexión",
      localAccount: "Cuenta local",
    },
    footer: {
      options: (version: string) => `Opciones de Tessaline ${version}`,
      optionsTitle: "Opciones de Tessaline",
      nextUpdate: (n: string) => `Próxima actualización en ${n} min`,
      nextUpdateLabel: (n: string) => `Próxima actualización en ${n} min; actualizar ahora`,
      updateTitle: (status: string) => `${status}. Haz clic para actualizar ahora.`,
    },
    status: {
      sampleData: "Solo datos de ejemplo",
      scanned: (time: string) => `Analizado: ${time}`,
      recordedHistory: "Historial local registrado",
      cachedFrom: (time: string) => `En caché desde: ${time}`,
      fetched: (time: string) => `Obtenido: ${time}`,
      updated: (time: string) => `Actualizado: ${time}`,
      rateLimited: "Frecuencia de uso limitada",
      readingUsage: "Leyendo el uso…",
      usageUnavailable: "Uso no disponible",
      connectToRefresh: "Conéctate para actualizar",
      withRetry: (status: string, wait: string) => `${status}. Nuevo intento en ${wait}`,
    },
    menu: {
      label: "Opciones",
      refreshNow: "Actualizar ahora",
      connections: "Conexiones",
      settings: "Ajustes",
      github: "GitHub",
      quit: "Salir de Tessaline",
    },
    messages: {
      settingsNotSaved: "No se pudieron guardar tus ajustes en este dispositivo.",
      menuBarFailed: "No se pudo actualizar el uso en la bandeja del sistema.",
      repositoryFailed: "No se pudo abrir el repositorio.",
      quitFailed: "Tessaline no pudo cerrarse.",
      preferencesReset: "Preferencias restablecidas. Se conservaron las conexiones, las alertas y el consentimiento.",
    },
    tray: {
      limit: (name: string, label: string, percent: string) => `${name} ${label}: queda el ${percent} %`,
      readingUsage: "Leyendo el uso…",
      unavailable: "Uso no disponible",
      recordedHistory: "Historial local registrado",
      chooseProviders: "Elige tus proveedores en Ajustes",
      demoPrefix: "Demo · ",
    },
    costs: {
      rangeGroup: "Periodo de costes",
      ranges: { Today: "Hoy", Yesterday: "Ayer", "30 Days": "30 días" },
      totalLabel: (range: string, money: string) => `Valor de API estimado (${range}): ${money}`,
      demoTotalLabel: (range: string, money: string) => `Costes simulados (${range}): ${money}`,
      caption: "Valor de API estimado",
      demoCaption: "Gasto de ejemplo",
      currency: "USD",
      pricedOnly: "El total solo incluye los proveedores con precio conocido.",
      noPricedUsage: "No hay uso con precio en este periodo.",
      illustrative: "Datos de ejemplo ilustrativos",
      fromTokens: "Según el uso de tokens registrado",
      demoEmpty: "Activa un proveedor para ver una vista previa de los costes.",
      empty: "Todavía no hay valor de API estimado",
      emptyDetail: "Las estimaciones de API necesitan uso de tokens registrado de modelos con precio conocido.",
      byProvider: "Por proveedor",
      footnote: "Tokens registrados a tarifas de API estándar. No es una factura ni un cargo de suscripción.",
      demoFootnote: "Gasto simulado en USD. No son tus facturas.",
      additionalNote:
        "Los saldos y gastos que informan los demás proveedores aparecen en sus detalles y no se incluyen en esta estimación local del valor de los tokens.",
      priced: "Con precio",
      notPriced: "Sin precio",
      reading: "Leyendo…",
      unavailable: "No disponible",
      readingNote: "Leyendo el uso registrado…",
      readFailed: "No se pudo leer el historial local registrado. Prueba a actualizar.",
      noHistory: "No hay historial de tokens registrado en este periodo.",
    },
    help: {
      titleLine1: "Tessaline",
      titleLine2: "Tus cuotas de IA de un vistazo",
      lead:
        "Tessaline muestra cuánto te queda de tus cuotas de asistentes de programación con IA: periodos de sesión, semanales y mensuales, horas de restablecimiento y ritmo, a partir de tus propios inicios de sesión y archivos locales.",
      connectHeading: "Conecta tus cuentas",
      connectBody:
        "Elige qué proveedores lee Tessaline y cómo: inicios de sesión e historial locales, o un token de cuenta que proporciones tú.",
      manageConnections: "Gestionar conexiones",
      legalHeading: "Información legal",
      version: (version: string, build: string, summary: string) => `Versión ${version} (${build}) · ${summary}`,
      licenseSummary: "Gratis para uso personal",
      viewLicense: "Ver la licencia",
      resetPreferences: "Restablecer preferencias",
    },
    dialogs: {
      licenseTitle: "Licencia y avisos",
      licenseIntro: "La licencia, la información de privacidad y los avisos de los componentes que incluye Tessaline.",
      resetTitle: "¿Restablecer las preferencias?",
      resetIntro:
        "Las preferencias de visualización vuelven a sus valores predeterminados: tema, modo de uso, intervalo de actualización, temporizadores de restablecimiento, formato de hora, periodo del historial, ritmo, diseño, orden de proveedores y opciones de la bandeja del sistema. Se conservan las conexiones, los perfiles locales, las alertas, las notificaciones, el atajo de teclado, el idioma y tu consentimiento.",
      resetConfirm: "Restablecer preferencias",
    },
  },
  provider: {
    discoveryFailed: "No se pudieron comprobar las conexiones locales. Actualiza para volver a intentarlo.",
    plans: {
      localHistory: "Historial local",
    },
    meter: {
      label: (cached: boolean, name: string, label: string, remaining: boolean) =>
        `${name} ${label} ${remaining ? "restante" : "usado"}${cached ? " (en caché)" : ""}`,
      critical: "Queda muy poca cuota",
      low: "Cuota baja",
      available: "Cuota disponible",
      paceText: (y: string) => `${y} % usado al restablecerse`,
      pace: (text: string) => `Al ritmo actual: ${text}`,
      description: (percent: string, reset: string, detail: string | undefined, pace: string | undefined) =>
        [percent, reset, detail, pace].filter(Boolean).join(". "),
      paceTitle: (e: string) =>
        `Ha transcurrido el ${e} % de este periodo. Supone que el ritmo de uso medio hasta ahora se mantiene.`,
    },
    heading: {
      expand: (label: string) => `Expandir la tarjeta de resumen de ${label}`,
      collapse: (label: string) => `Contraer la tarjeta de resumen de ${label}`,
      expandTitle: "Mostrar la tarjeta completa",
      collapseTitle: "Mantener los medidores en filas compactas",
    },
    links: {
      status: "Estado",
      usage: "Panel de uso",
      openFailed: "No se pudo abrir la página del proveedor.",
    },
    health: {
      summary: "Estado",
      label: "Estado de la conexión",
      lastAttempt: "Último intento",
      lastSuccess: "Última lectura correcta",
      nextCheck: "Próxima comprobación",
      refresh: "Actualizar esta conexión",
    },
    subscriptionStatus: {
      label: "Estado de la suscripción de Claude",
      heading: "Estado de la suscripción no disponible",
      body: "El historial local no puede indicar si tu plan está activo o en pausa. Revisa tu cuenta de Claude en el panel de uso.",
    },
    local: {
      detailNote:
        "Tessaline lee el recuento de tokens de los registros locales de Claude Code. No lee el inicio de sesión de Claude ni contacta con Anthropic.",
      reading: "Leyendo el historial registrado de Claude Code…",
      none: "Todavía no hay actividad de Claude Code registrada en este perfil local.",
      today: (count: number, text: string) =>
        plural(count, {
          one: `Solo historial local · ${text} token hoy`,
          many: `Solo historial local · ${text} de tokens hoy`,
          other: `Solo historial local · ${text} tokens hoy`,
        }),
      todayNotRecorded: "Solo historial local · hoy sin registrar",
    },
    quota: {
      readingLimits: "Leyendo los límites…",
      unavailableWithHistory:
        "Cuotas en directo no disponibles. Abre este proveedor para ver la actividad registrada en el dispositivo.",
      unavailable: "Cuotas en directo no disponibles.",
      readingLive: "Leyendo las cuotas en directo",
      liveUnavailable: "Cuotas en directo no disponibles",
      rateLimited: "Limitado",
      reading: "Leyendo…",
      unavailableCaption: "No disponible",
      resetUnavailable: "Restablecimiento no disponible",
      paused: (wait: string) => `Uso en pausa. Nuevo intento en ${wait}.`,
      requestsLimited: "Las solicitudes de uso tienen la frecuencia limitada.",
      renew: (name: string) => `Renueva tu inicio de sesión de ${name} para ver los límites.`,
      codexCliMissing: "La CLI oficial de Codex no está instalada. Instálala (npm install -g @openai/codex) y luego actualiza.",
      tooLong: "La consulta de uso tardó demasiado. Vuelve a actualizar.",
      tryRefreshing: "Límites en directo no disponibles. Prueba a actualizar.",
      connect: "Conectar",
      waiting: "En espera",
      retry: "Reintentar",
    },
    cache: {
      notice: (time: string, rateLimited: boolean, wait: string | undefined) =>
        `${rateLimited ? "Las comprobaciones de uso tienen la frecuencia limitada. " : ""}Cuotas en caché de ${time}. ${
          wait !== undefined ? `Nuevo intento automático en ${wait}.` : rateLimited ? "Se reintentará automáticamente." : "Actualización no disponible."
        }`,
    },
    moreLimits: (n: string) => `Más límites (${n})`,
    lastChecked: (time: string) => `Última comprobación: ${time}`,
    extraUsage: {
      label: "Uso adicional de Claude",
      heading: "Uso adicional",
      spent: "Gastado",
      monthlyLimit: "Límite mensual",
      notReported: "No informado",
      note: "Uso adicional de la cuenta informado por el proveedor. Independiente de los costes por valor de tokens.",
      noCurrency: " No hay información de moneda ni de unidad; no se ha deducido ningún importe.",
    },
    codex: {
      unlimited: "Ilimitado",
      credits: (n: number) =>
        plural(n, {
          one: `${formatNumber(n, { maximumFractionDigits: 2 })} crédito`,
          many: `${formatNumber(n, { maximumFractionDigits: 2 })} de créditos`,
          other: `${formatNumber(n, { maximumFractionDigits: 2 })} créditos`,
        }),
      noCredits: "No hay créditos disponibles",
      balanceUnknown: "Disponible · saldo desconocido",
      includedUsage: "Uso incluido",
      available: "Disponible",
      notAvailable: "No disponible",
      rateLimitResets: "Restablecimientos de límite",
      resetsAvailable: (n: number) =>
        plural(n, { one: `${formatNumber(n)} disponible`, many: `${formatNumber(n)} disponibles`, other: `${formatNumber(n)} disponibles` }),
      creditsRow: "Créditos",
      cachedLabel: "Detalles de la suscripción de Codex en caché",
      label: "Detalles de la suscripción de Codex",
      cachedSummary: "Detalles de la suscripción en caché",
      summary: "Detalles de la suscripción",
      unavailableSuffix: " · no disponible",
      plan: "Plan",
      connection: "Conexión",
      accountToken: "Token de cuenta",
      localSignIn: "Inicio de sesión local de Codex",
      cachedAt: "En caché desde",
      updated: "Actualizado",
      note: "El uso incluido, los créditos y los restablecimientos proceden de Codex. No se proporcionan los cargos de facturación ni las fechas de renovación. El historial de tokens de abajo corresponde a este dispositivo. Se excluyen las sesiones marcadas explícitamente con otro proveedor de modelos. Los registros antiguos sin datos del proveedor son uso del dispositivo, no facturación de suscripción verificada.",
    },
    activity: {
      tokenOnly:
        "Conectado con un token de cuenta. Los límites de la suscripción proceden del proveedor; no se leen el historial local ni los archivos de inicio de sesión.",
      cursor: "El historial de tokens de Cursor no se registra localmente. Solo está disponible la cuota mensual.",
      today: "Hoy",
      yesterday: "Ayer",
      lastDays: (n: number) =>
        plural(n, {
          one: `Último día`,
          many: `Últimos ${formatNumber(n)} días`,
          other: `Últimos ${formatNumber(n)} días`,
        }),
      reading: "Leyendo el uso local registrado…",
      readFailed: "No se pudo leer el historial local registrado. Prueba a actualizar.",
      none: "No hay actividad registrada en este perfil local.",
    },
    sample: {
      spending: (name: string) => `Gasto de ejemplo de ${name}`,
      lastThirty: "Últimos 30 días",
      trend: "Tendencia de uso",
      chart: (name: string) => `Gasto simulado de ${name} en 14 días`,
      note: "Ilustrativo · datos de ejemplo",
    },
    history: {
      label: "Actividad registrada en el dispositivo",
      since: (day: string) => `Desde el ${day}`,
      lastDays: (n: number) =>
        plural(n, {
          one: `Último día`,
          many: `Últimos ${formatNumber(n)} días`,
          other: `Últimos ${formatNumber(n)} días`,
        }),
      notRecorded: "Sin registrar",
      noRecords: "Sin registros",
      tokens: (count: number, text: string) =>
        plural(count, { one: `${text} token`, many: `${text} de tokens`, other: `${text} tokens` }),
      withCost: (money: string, value: string) => `~${money} · ${value}`,
      recordedTokens: (count: number, text: string) =>
        plural(count, {
          one: `${text} token registrado`,
          many: `${text} de tokens registrados`,
          other: `${text} tokens registrados`,
        }),
      recordedWithCost: (count: number, text: string, money: string) =>
        plural(count, {
          one: `${text} token registrado; valor de API estimado: ${money}`,
          many: `${text} de tokens registrados; valor de API estimado: ${money}`,
          other: `${text} tokens registrados; valor de API estimado: ${money}`,
        }),
      excludes: (n: number) =>
        plural(n, {
          one: `Excluye ${formatNumber(n)} token de modelos sin precio conocido.`,
          many: `Excluye ${formatNumber(n)} de tokens de modelos sin precio conocido.`,
          other: `Excluye ${formatNumber(n)} tokens de modelos sin precio conocido.`,
        }),
      unpricedModels: "Modelos sin precio",
      unknownModel: "Modelo desconocido",
      trend: "Tendencia de uso",
      bar: (label: string, n: number) =>
        plural(n, {
          one: `${label}: ${formatNumber(n)} token`,
          many: `${label}: ${formatNumber(n)} de tokens`,
          other: `${label}: ${formatNumber(n)} tokens`,
        }),
      barPartial: (recorded: number, size: number) =>
        plural(size, {
          one: ` (${formatNumber(recorded)} de ${formatNumber(size)} día registrado)`,
          many: ` (${formatNumber(recorded)} de ${formatNumber(size)} días registrados)`,
          other: ` (${formatNumber(recorded)} de ${formatNumber(size)} días registrados)`,
        }),
      barUnrecorded: (label: string) => `${label}: sin registrar`,
      range: (first: string, last: string) => `${first} – ${last}`,
      chartEmpty: (days: number) =>
        plural(days, {
          one: "No hay uso de tokens registrado en el último día",
          many: `No hay uso de tokens registrado en los últimos ${formatNumber(days)} días`,
          other: `No hay uso de tokens registrado en los últimos ${formatNumber(days)} días`,
        }),
      chartSince: (day: string, tokens: number, n: number) =>
        `Uso de tokens registrado desde el ${day}: ${plural(tokens, {
          one: `${formatNumber(tokens)} token`,
          many: `${formatNumber(tokens)} de tokens`,
          other: `${formatNumber(tokens)} tokens`,
        })}; ${plural(n, {
          one: `${formatNumber(n)} día anterior sin registrar`,
          many: `${formatNumber(n)} de días anteriores sin registrar`,
          other: `${formatNumber(n)} días anteriores sin registrar`,
        })}`,
      chartOver: (days: number, tokens: number) =>
        `Uso de tokens registrado en ${plural(days, {
          one: `${formatNumber(days)} día`,
          many: `${formatNumber(days)} de días`,
          other: `${formatNumber(days)} días`,
        })}: ${plural(tokens, {
          one: `${formatNumber(tokens)} token`,
          many: `${formatNumber(tokens)} de tokens`,
          other: `${formatNumber(tokens)} tokens`,
        })}`,
      models: "Uso por modelo",
      noModels: "No hay actividad de modelos registrada.",
      moreModels: (n: number) =>
        plural(n, {
          one: `${formatNumber(n)} modelo más`,
          many: `${formatNumber(n)} de modelos más`,
          other: `${formatNumber(n)} modelos más`,
        }),
      share: (x: string) => `${x} %`,
      priced: "Valor de API est. · Este dispositivo",
      unpricedSummary: "Registrado en este dispositivo",
      partial: "Parcial",
      note: {
        scope:
          "Registros de sesión locales de todos los inicios de sesión de este perfil. Se excluyen otros dispositivos y la actividad no registrada.",
        partial: "No se pudieron incluir algunos registros.",
        unrecorded: (u: number) =>
          plural(u, {
            one: `${formatNumber(u)} día de este periodo no tiene registros locales y se muestra como sin registrar, no como cero.`,
            many: `${formatNumber(u)} de días de este periodo no tienen registros locales y se muestran como sin registrar, no como cero.`,
            other: `${formatNumber(u)} días de este periodo no tienen registros locales y se muestran como sin registrar, no como cero.`,
          }),
        claudeRetention:
          "Claude Code conserva las transcripciones locales 30 días de forma predeterminada (cleanupPeriodDays), así que los días anteriores no suelen estar registrados.",
        estimate:
          "Los importes en dólares estiman el valor de los tokens a tarifas de API globales estándar; no son cargos de suscripción ni facturas.",
        rateTable: (day: string) => `Tabla de tarifas actualizada el ${day}.`,
        codexRates:
          "Se incluyen los descuentos por entrada en caché y los niveles de contexto largo por solicitud admitidos; se excluyen los multiplicadores por nivel de velocidad y las tarifas de escritura en caché.",
        fastMode: "El modo rápido se valora a su tarifa publicada de 2× en Fable 5.2, Mythos 5.2, Opus 5.5, Opus 5 y Opus 4.8.",
        excluded: "Se excluyen las tarifas de herramientas, los recargos regionales, los precios históricos y los descuentos.",
        claudeCacheWrites: "Las escrituras en caché usan su duración registrada, o cinco minutos si no se indica.",
        unpricedLeftOut: "Los tokens de modelos sin precio conocido no se incluyen en los importes en dólares.",
        // A 12-hour time ("12:00 p.m.") already ends the sentence with its own period.
        scanned: (time: string) => `Analizado: ${time}${time.endsWith(".") ? "" : "."}`,
      },
    },
    exports: {
      heading: "Historial y exportaciones",
      window: "Periodo del historial registrado",
      days: (n: number) =>
        plural(n, { one: `${formatNumber(n)} día`, many: `${formatNumber(n)} de días`, other: `${formatNumber(n)} días` }),
      csv: "Exportar CSV",
      json: "Exportar JSON",
      csvNeedsHistory: "La exportación CSV necesita historial de tokens registrado de Claude Code o Codex.",
      cursorJsonOnly:
        " El historial de tokens de Cursor no se registra localmente, así que Cursor solo aparece en la exportación JSON con su cuota mensual.",
      about:
        "El CSV tiene una fila por día registrado y conexión, para hojas de cálculo. El JSON añade la cobertura, la marca de registro de cada día y las lecturas de cuota de cada tarjeta. Los días sin registros locales se exportan como sin registrar, nunca como cero, y los importes en dólares son estimaciones de valor de API, no facturas.",
      cancelled: "Exportación cancelada.",
      created: "Exportación creada. Mantenla en privado si contiene información personal.",
      failed: "No se pudo guardar la exportación. Vuelve a intentarlo.",
    },
    warnings: {
      named: (name: string, text: string) => `${name}: ${text}`,
      unlock: "Desbloquear la conexión guardada",
      usageFailed: "no se pudo consultar el uso",
      historyFailed: "no se pudo consultar el historial",
      exhausted: (label: string) => `${label} agotado`,
      cached: "uso en caché",
      future: "la marca de tiempo del uso está en el futuro",
      outOfDate: "el uso no está actualizado",
      resetDue: (label: string) => `restablecimiento de ${label} pendiente`,
      providerWarning: "el proveedor ha informado de una advertencia",
    },
  },
  connections: {
    accountTokenLabel: "Token de cuenta",
    resumeConnection: "Reanudar la conexión",
    verifyingConnection: (name: string) => `${name} · Verificando la conexión guardada`,
    disconnectNamed: (name: string) => `Desconectar ${name}`,
    connectNamed: (name: string) => `Conectar ${name}`,
    connect: "Conectar",
    disconnect: "Desconectar",
    switchToProfile: "Usar el perfil y eliminar el token",
    useLocalProfile: "Usar el perfil local",
    exploreSample: "Explorar datos de ejemplo",
    finishRemoving: "Terminar de eliminar la clave guardada",
    replaceToken: "Sustituir el token",
    replaceTokenNamed: (name: string) => `Sustituir el token de ${name}`,
    orderSaveFailed: "No se pudo guardar el orden de los proveedores.",
    moved: (name: string, i: string, n: string) => `${name} se ha movido a la posición ${i} de ${n}.`,
    reorder: (name: string) => `Reordenar ${name}`,
    reorderTitle: "Arrastra para reordenar, o selecciona y usa las flechas arriba y abajo",
    core: {
      rows: "Proveedores integrados",
      state: {
        sampleEnabled: "Datos de ejemplo activados",
        notConnected: "No conectado",
        localAccountsConnected: (n: number) =>
          plural(n, {
            one: `${formatNumber(n)} cuenta local conectada`,
            many: `${formatNumber(n)} de cuentas locales conectadas`,
            other: `${formatNumber(n)} cuentas locales conectadas`,
          }),
        localHistory: "Conectado · historial local",
        readingLocalHistory: "Leyendo el historial local…",
        localProfile: "Perfil local seleccionado",
        rateLimitedCached: "Limitado (en caché)",
        cachedQuotas: "Cuotas en caché",
        connectedWithToken: "Conectado con un token de cuenta",
        connected: "Conectado",
        readingLimits: "Leyendo los límites de la suscripción…",
        tokenNeedsAttention: "El token de cuenta requiere atención",
        tokenSelected: "Token de cuenta seleccionado",
        localProfileRateLimited: "Perfil local seleccionado · limitado",
      },
      connectIntro: {
        claude: "Usa el perfil de Claude Code de este dispositivo.",
        codex: "Usa la CLI de Codex instalada en este dispositivo.",
        cursor: "Usa tu inicio de sesión actual de la aplicación de escritorio de Cursor en este dispositivo.",
      },
      connectDetail: {
        claude: "Los límites de sesión y semanales en directo están desactivados hasta que actives el uso de Claude en directo.",
        codex: "Tessaline lee tu inicio de sesión de Codex de su carpeta de perfil y pide a OpenAI los límites de tu plan.",
        cursor:
          "Tessaline lee tu inicio de sesión de Cursor de los datos locales de la aplicación de escritorio y pide a Cursor el uso de tu plan.",
      },
      previewTitle: "Conecta desde la aplicación de escritorio.",
      previewNote:
        "Esta vista previa del navegador no puede leer inicios de sesión locales. Explora los datos de ejemplo para ver cómo es Tessaline.",
      removeTokenFailed: "No se pudo eliminar el token guardado. Vuelve a desconectar.",
      noLocalProfile: "No se encontró ningún perfil local. Tu token de cuenta sigue seleccionado.",
      advancedToken: "Avanzado: usar un token de cuenta",
      about: "Acerca de las conexiones",
      aboutBody:
        "Tessaline lee cada proveedor con el inicio de sesión que ya usas en este equipo. Los tokens de cuenta y las claves de los proveedores se guardan en tu llavero; no se envía nada a ningún sitio salvo al propio proveedor.",
      aboutPreview: "En la aplicación de escritorio, Tessaline lee cada proveedor con el inicio de sesión que ya usas en este equipo.",
      descriptions: {
        claude: "Historial local registrado",
        claudeLive: "Límites de sesión y semanales · historial local registrado",
        codex: "Límites de sesión y semanales · historial local registrado",
        cursor: "Uso incluido y gasto bajo demanda",
      },
      demoNote: "Se muestran datos de ejemplo. Conecta un proveedor para leer tu propio uso.",
      signInsNote: "Las conexiones usan los inicios de sesión de las aplicaciones de los proveedores en este equipo.",
      claudeLiveNote: "El uso de Claude en directo está activado: Tessaline pide a Anthropic tus límites de sesión y semanales.",
      claudeLocalNote: "Claude muestra el historial registrado en este equipo hasta que actives el uso en directo.",
    },
    claudeAccess: {
      enable: "Activar el uso de Claude en directo",
      historyOnly: "Usar solo el historial",
      confirm: "Activar el uso en directo",
      intro: "Tessaline puede pedir a Anthropic tus límites actuales de sesión y semanales con tu inicio de sesión de Claude Code.",
      note: "Puedes volver al historial local en cualquier momento.",
    },
    token: {
      accessToken: "Token de acceso de la cuenta",
      accountId: "ID de cuenta de ChatGPT (opcional)",
      accountIdPlaceholder: "Se obtiene del token de acceso si es posible",
      intro: (name: string) => `Usa un token de cuenta si no has iniciado sesión en ${name} en este equipo.`,
      codexNote: "Pega el token de acceso de tu inicio de sesión de ChatGPT.",
      cursorNote:
        "Pega el token de sesión de tu inicio de sesión de Cursor: el valor de la cookie WorkosCursorSessionToken que tu navegador guarda para cursor.com después de iniciar sesión allí.",
      unsupported: "Los tokens de cuenta no son una interfaz oficial y pueden dejar de funcionar.",
      storage: "El token se guarda en tu llavero, nunca en los ajustes.",
      submit: "Conectar con token",
      checking: "Comprobando el token…",
      failed: "No se pudo conectar el token. Vuelve a intentarlo.",
    },
    profiles: {
      heading: "Varias cuentas locales",
      added: (n: number) =>
        plural(n, { one: `${formatNumber(n)} añadida`, many: `${formatNumber(n)} añadidas`, other: `${formatNumber(n)} añadidas` }),
      intro: "Añade otra carpeta de perfil local para seguir una segunda cuenta del mismo proveedor.",
      folders: "Cada carpeta debe ser una carpeta de perfil dentro de tu carpeta personal, no la predeterminada del proveedor.",
      provider: "Proveedor",
      label: "Nombre de la cuenta",
      labelPlaceholder: "Cuenta personal",
      directory: "Carpeta del perfil local",
      directoryPlaceholder: "Ruta absoluta a tu perfil local",
      add: "Añadir cuenta local",
      checking: "Comprobando el perfil…",
      previewRefused:
        "Añade cuentas locales en la aplicación de escritorio. La vista previa del navegador no puede leer perfiles locales.",
      failed: "No se pudo conectar este perfil local.",
      duplicate: "Este perfil local ya está conectado.",
      row: (label: string, provider: string) => `${label} · ${provider}`,
      paused: " (en pausa)",
      pausedForToken: " (en pausa por la conexión con token)",
      activate: "Activar el perfil",
      remove: "Quitar",
      removeNamed: (label: string) => `Quitar ${label}`,
    },
    keychain: {
      unlock: "Desbloquear la conexión guardada",
      unlockShort: "Desbloquear",
      unlockNamed: (name: string) => `Desbloquear la conexión guardada de ${name}`,
      title: (name: string) => `Desbloquear la conexión de ${name}`,
      intro: "Tu llavero mantiene bloqueada esta conexión guardada.",
      continueNote: "Continúa y permite el acceso cuando tu escritorio pida desbloquear el llavero.",
      allowNote: "Tessaline solo lee esta conexión guardada.",
      continue: "Desbloquear el llavero",
      waiting: "Esperando al llavero…",
      refused: "No se concedió el acceso al llavero. Tu conexión guardada no ha cambiado.",
      needsPermission: "El llavero necesita permiso para leer esta conexión guardada.",
    },
    additional: {
      heading: "Más proveedores",
      intro: "Conecta otros proveedores de IA que uses. Cada uno lee solo su propio uso.",
      search: "Buscar proveedores",
      filter: "Filtrar proveedores",
      filters: {
        all: "Todos",
        connected: "Conectados",
        attention: "Requieren atención",
        api: "API",
        local: "Archivos locales",
        cli: "CLI",
      },
      noMatch: "No hay proveedores que coincidan.",
      reading: "Leyendo el uso…",
      attention: "Requiere atención",
      replaceKey: (name: string) => `Sustituir la clave de ${name}`,
      replaceKeyTitle: "Sustituir la clave",
      disconnecting: "Desconectando…",
      removeFailed: "No se pudo eliminar la credencial del proveedor. Vuelve a desconectar.",
      other: "Otros proveedores solicitados",
      otherIntro: "Tessaline todavía no puede leer estos proveedores.",
      trackingUnavailable: "Seguimiento no disponible",
      openDashboard: (name: string) => `Abrir el panel de ${name}`,
      openDashboardTitle: "Abrir el panel · seguimiento no disponible",
      dashboardFailed: "No se pudo abrir el panel del proveedor.",
      localAccess: "Tessaline lee los archivos de este proveedor en este equipo. No se envía nada por la red.",
      cliAccess: (name: string) => `Tessaline ejecuta la herramienta de línea de comandos ${name} instalada para leer tu uso.`,
      apiAccess: (hosts: string) => `Las solicitudes de solo lectura van a ${hosts}.`,
      label: "Nombre de la cuenta",
      acknowledge: "Permitir la conexión de solo lectura al uso de este proveedor.",
      localStorage: "No se guarda ninguna clave.",
      cliStorage: "No se guarda ninguna clave; la herramienta mantiene su propio inicio de sesión.",
      apiStorage: "La clave se guarda en tu llavero, nunca en los ajustes.",
      checking: "Comprobando el proveedor…",
      failed: "No se pudo conectar este proveedor.",
      amounts: (name: string) => `Importes informados por ${name}`,
      readingNamed: (name: string) => `Leyendo el uso de ${name}…`,
      cachedFrom: (time: string) => `Uso en caché de ${time}.`,
      cachedExpired: "La lectura en caché ha caducado.",
      reportedBy: (name: string, time: string) =>
        `Informado por ${name} · ${time}. Los saldos y créditos son independientes de las estimaciones locales del valor de los tokens.`,
      dashboard: "Panel de uso",
      retry: "Reintentar",
    },
    legal: {
      title: "Antes de conectar",
      intro:
        "Tessaline lee tus cuotas de IA en este equipo con los inicios de sesión que ya usas. Lee primero la licencia y la información de privacidad.",
      agree: "Acepto la licencia de uso personal y he leído la información de privacidad.",
      accept: "Aceptar y continuar",
      quit: "Salir",
      quitFailed: "Sal de Tessaline desde el menú de la bandeja del sistema.",
      license: "Leer la licencia completa",
      privacy: "Privacidad y datos locales",
      notices: "Licencias de terceros y enlaces al código fuente",
      noticesLoading: "Cargando los avisos…",
      noticesFailed: "No se pudieron cargar los avisos. Consulta THIRD_PARTY_NOTICES.txt, incluido con la aplicación.",
      noticesRegion: "Avisos de terceros",
      kilobytes: (n: number) => `${formatNumber(n)} KB`,
      showing: (shown: string, total: string) => `Mostrando ${shown} de ${total}`,
      showMore: "Mostrar más",
    },
    renderFailure: {
      heading: "Algo ha fallado.",
      body: "Tessaline no pudo mostrar este panel. Tus ajustes y conexiones no han cambiado. Vuelve a cargar para intentarlo de nuevo.",
      reload: "Volver a cargar",
    },
  },
  settings: {
    panelResizeFailed: "No se pudo cambiar el tamaño del panel.",
    startup: {
      heading: "Iniciar al arrancar la sesión",
      toggle: "Abrir Tessaline al iniciar sesión",
      description:
        "Se activa la primera vez que se abre la aplicación instalada. Se inicia discretamente en la bandeja del sistema. Puedes desactivarlo aquí; este ajuste propio del equipo no se incluye al importar preferencias.",
      readFailed: "El ajuste de inicio del sistema no está disponible. Vuelve a comprobarlo.",
      on: "Tessaline se iniciará cuando inicies sesión.",
      off: "Inicio al arrancar la sesión desactivado.",
      notConfirmed: "El sistema no confirmó el ajuste de inicio solicitado.",
      changeFailed: "No se pudo cambiar el ajuste de inicio del sistema. Revisa los permisos y vuelve a intentarlo.",
      retry: "Volver a comprobar el inicio",
    },
    pinned: {
      heading: "Mantener el panel abierto",
      toggle: "Mantener el uso visible sobre otras aplicaciones",
      description:
        "El panel sigue abierto cuando el foco pasa a otra aplicación. Haz clic en el icono de la bandeja del sistema para ocultarlo. Se desactiva al salir de Tessaline.",
      readFailed: "El ajuste del panel no está disponible.",
      changeFailed: "No se pudo cambiar el ajuste del panel. Vuelve a intentarlo.",
      retry: "Volver a comprobar el panel",
    },
    shortcut: {
      heading: "Atajo de teclado",
      description:
        "Abre Tessaline desde cualquier aplicación. Usa Ctrl. Desactivado al principio; las combinaciones ocupadas se quedan en la otra aplicación.",
      modifiers: "Modificadores",
      modifiersLabel: "Modificadores del atajo",
      shift: "Ctrl+Mayús",
      alt: "Ctrl+Alt",
      letter: "Letra",
      letterLabel: "Letra del atajo",
      apply: "Aplicar el atajo",
      remove: "Quitar el atajo",
      active: (shortcut: string) => `Activo: ${shortcut}`,
      none: "No hay ningún atajo de teclado activo.",
      chooseOnDesktop: "Tu escritorio te pide elegir las teclas en su propia configuración de atajos. Una vez elegidas, abren Tessaline.",
      waitingForDesktop: (shortcut: string) => `Esperando a que tu escritorio asigne ${shortcut}. Cuando lo haga, las teclas abrirán Tessaline.`,
      notSaved: "El atajo cambió para esta sesión, pero no se pudo guardar para la próxima vez.",
      failed: "No se pudo cambiar el atajo. Vuelve a intentarlo.",
    },
    diagnostics: {
      heading: "Diagnóstico",
      export: "Exportar diagnóstico",
      refresh: "Actualizar diagnóstico",
      clear: "Borrar historial de diagnóstico",
      preview: "Vista previa del diagnóstico",
      saved: "Diagnóstico guardado en este equipo. No se ha enviado nada.",
      cancelled: "Exportación cancelada.",
      failed: "No se ha podido guardar el diagnóstico. Vuelve a exportarlo.",
      refreshed: "Instantánea de diagnóstico actualizada.",
      cleared: "Tiempos de diagnóstico recientes borrados de la memoria.",
    },
    refresh: {
      heading: "Actualización automática",
      description: "Mantén tus cuotas al día.",
      minutes: (n: number) => `${formatNumber(n)} min`,
      hour: "1 hora",
    },
    usageMode: {
      heading: "Modo de uso",
      description: "Elige qué muestran las barras.",
      left: "Restante",
      used: "Usado",
    },
    trayMetric: {
      heading: "Cuota en la bandeja",
      description: "Elige qué cuota devuelta se muestra. Si no está, se usa el primer periodo disponible.",
      session: "Sesión",
      weekly: "Semanal",
      lowest: "La más baja",
    },
    trayProviders: {
      heading: "Proveedores en la bandeja",
      description:
        "Muestra el proveedor que tienes abierto, o varios uno al lado de otro en el orden de la barra lateral. Las lecturas en caché aparecen atenuadas.",
      one: "Uno",
      upTo: (n: number) => `Hasta ${formatNumber(n)}`,
    },
    trayPin: {
      heading: "Fijar un medidor en la bandeja",
      account: "Cuenta",
      follow: "Seguir la vista actual",
      unavailable: "Uso no disponible",
      window: "Periodo de cuota",
      allowance: "Cuota en la bandeja",
    },
    pacing: {
      heading: "Proyección de uso",
      toggle: "Mostrar el ritmo cuando se conoce la duración del periodo",
      description:
        "Una estimación lineal según el uso hasta ahora. Los hábitos de trabajo pueden cambiar; no es una cuota garantizada.",
    },
    spacing: {
      heading: "Espaciado del resumen",
      toggle: "Resumen compacto",
      description: "Las mismas lecturas con menos espacio entre proveedores y filas de cuota.",
    },
    resetStyle: {
      heading: "Temporizadores de restablecimiento",
      description: "Cuenta atrás o fecha y hora.",
      relative: "Relativo",
      absolute: "Absoluto",
    },
    timeFormat: { heading: "Formato de hora", auto: "Automático", hours: (n: number) => `${formatNumber(n)} horas` },
    theme: {
      heading: "Apariencia",
      description: "Sistema sigue automáticamente a tu dispositivo.",
      system: "Sistema",
      light: "Claro",
      dark: "Oscuro",
      systemLabel: "tema del sistema",
      lightLabel: "tema claro",
      darkLabel: "tema oscuro",
    },
    providers: {
      heading: "Proveedores",
      description: "Muestra, oculta y ordena tus proveedores.",
      up: (name: string) => `Subir ${name}`,
      down: (name: string) => `Bajar ${name}`,
      manage: "Gestionar conexiones",
      more: "Hay más conexiones disponibles en Más proveedores.",
    },
    layout: {
      heading: "Diseño del resumen",
      description:
        "Las tarjetas del resumen empiezan contraídas. Haz clic en el encabezado de un proveedor para expandir o contraer su tarjeta. Los medidores, importes y advertencias siguen visibles; las páginas de detalles mantienen su diseño completo.",
      restore: "Restaurar el diseño del resumen",
      restoreNote:
        "Contrae las tarjetas y restablece el orden de los proveedores y la cuota de la bandeja. Conserva el tema, la visibilidad, el espaciado, la actualización, las alertas, las notificaciones y las conexiones.",
      restored: "Tarjetas del resumen contraídas; orden de proveedores y cuota de la bandeja restaurados.",
      undo: "Deshacer el restablecimiento del diseño",
      undone: "Diseño anterior del resumen restaurado.",
    },
    backup: {
      heading: "Copia de seguridad de los ajustes",
      description:
        "Exporta o restaura las preferencias de visualización, incluidos la visibilidad y el orden de los proveedores. Las conexiones, las cuentas locales, las alertas y el consentimiento se quedan en este dispositivo.",
      export: "Exportar preferencias",
      import: "Importar preferencias",
      file: "Archivo de preferencias",
      exported: "Preferencias exportadas.",
      cancelled: "Exportación cancelada.",
      exportFailed: "No se pudieron guardar las preferencias. Vuelve a exportarlas.",
      importCancelled: "Importación cancelada.",
      refused:
        "Elige un archivo JSON de preferencias de Tessaline válido, de 64 KiB como máximo. No se ha cambiado ningún ajuste.",
      title: "¿Importar las preferencias de visualización?",
      willChange: "Cambiarán estos ajustes:",
      matches: "Este archivo coincide con tus preferencias de visualización actuales.",
      kept: "Se conservan tus conexiones, cuentas locales, alertas y opciones de privacidad. Esta importación no conecta ningún proveedor.",
      apply: "Aplicar preferencias",
      imported: "Preferencias de visualización importadas. Se conservaron las conexiones, las alertas y el consentimiento.",
      undo: "Deshacer la importación de preferencias",
      undone: "Preferencias de visualización anteriores restauradas.",
      fields: {
        theme: "Apariencia",
        remaining: "Modo de uso",
        refreshMinutes: "Intervalo de actualización",
        enabled: "Visibilidad de proveedores",
        resetStyle: "Temporizadores de restablecimiento",
        timeFormat: "Formato de hora",
        providerOrder: "Orden de proveedores",
        historyDays: "Periodo del historial",
        pacing: "Proyección de uso",
        compactOverview: "Espaciado del resumen",
        trayMetric: "Cuota en la bandeja",
      },
    },
    alerts: {
      heading: "Alertas de uso personalizadas",
      description:
        "Alertas en la aplicación a partir de cuotas recientes de proveedores conectados mientras Tessaline está abierto. Claude requiere el acceso al uso en directo. Los valores en caché, caducados, de historial local y de demostración no activan alertas.",
      region: "Alertas de uso",
      message: (name: string, label: string, used: string, threshold: string) =>
        `${name}: ${label} al ${used} % de uso (alerta al ${threshold} %).`,
      dismiss: "Descartar",
      dismissLabel: (message: string) => `Descartar ${message}`,
      provider: "Proveedor",
      threshold: "Alertar al % de uso",
      add: "Añadir alerta",
      rule: (name: string, threshold: string) => `${name} · ${threshold} % usado`,
      remove: "Quitar",
      removeLabel: (name: string, threshold: string) => `Quitar la alerta del ${threshold} % de ${name}`,
    },
    notifications: {
      heading: "Notificaciones de escritorio",
      toggle: "Enviar notificaciones de uso",
      intro: (status: string) =>
        `${status} Los avisos indican el proveedor, el nombre de la cuota y el evento, sin los nombres de las cuentas. El modo No molestar y las preferencias de notificaciones del escritorio deciden si se muestran.`,
      status: {
        preview: "Disponible en la aplicación de escritorio instalada.",
        unavailable: "Los ajustes de notificaciones del sistema no están disponibles.",
        authorized: "Notificaciones permitidas por el sistema.",
        provisional: "Tu escritorio permite notificaciones discretas.",
        denied: "Notificaciones bloqueadas en los ajustes de notificaciones del sistema.",
        notDetermined: "Actívalas para pedir permiso al sistema.",
        checking: "Comprobando los ajustes de notificaciones…",
      },
      low: "Queda menos del 10 % de la cuota",
      thresholds: "Umbrales de las alertas de uso personalizadas",
      pace: "El ritmo se acerca al límite o lo supera",
      reset: "Avisarme antes del restablecimiento",
      resetLabel: "Aviso antes del restablecimiento",
      off: "Desactivado",
      details:
        "Cada aviso se envía una sola vez por periodo de cuota y solo vuelve cuando ese periodo se restablece. Se envían como máximo tres avisos a la vez y, como mucho, una vez por minuto. Los valores en caché, de ejemplo, de historial local o desactualizados nunca generan notificaciones.",
      deniedHelp:
        "Las notificaciones de Tessaline están desactivadas en los ajustes de notificaciones de tu escritorio. Permítelas allí y vuelve a comprobarlo.",
      openSettings: "Abrir los ajustes de notificaciones",
      recheck: "Volver a comprobar los ajustes de notificaciones",
      history: "Historial de notificaciones",
      historyDescription:
        "Tessaline recuerda qué avisos ha solicitado para no repetir ninguno en el mismo periodo de cuota. Al borrarlo, los avisos aún pendientes pueden volver a enviarse y se reanudan las notificaciones en pausa.",
      clearHistory: "Borrar el historial de notificaciones",
      notSaved: "No se pudieron guardar las preferencias de notificaciones. Vuelve a intentarlo.",
      readFailed: "No se pudieron leer los ajustes de notificaciones del sistema. Vuelve a comprobarlo.",
      notAllowed:
        "Las notificaciones no están permitidas. Permite Tessaline en los ajustes de notificaciones del sistema y vuelve a comprobarlo.",
      requestFailed:
        "No se pudo solicitar el permiso de notificaciones. Revisa los ajustes de notificaciones de tu escritorio y vuelve a intentarlo.",
      storageFailed:
        "No se pudo leer o guardar el historial de notificaciones. Notificaciones en pausa: libera espacio o borra el historial y vuelve a intentarlo.",
      clearFailed:
        "No se pudo borrar el historial de notificaciones. Comprueba el espacio de almacenamiento disponible y vuelve a intentarlo.",
      openFailed: "Abre Notificaciones en los ajustes de tu escritorio y permite Tessaline.",
      paused: (reason: string) =>
        `${reason} Notificaciones en pausa; borra el historial para reintentar las alertas que fallaron.`,
    },
  },
};

export const native: Record<string, string> = {
  "5-hour rolling":
    "Últimas 5 h",
  "A private Claude renewal workspace could not be created.":
    "No se ha podido crear un espacio privado para renovar Claude.",
  "A private Codex token session could not be created.":
    "No se ha podido crear una sesión privada para el token de Codex.",
  "A secure connection to the provider could not be verified. If antivirus HTTPS scanning, a network filter or a proxy inspects traffic, make sure its certificate is trusted by your operating system, then try again.":
    "No se ha podido verificar una conexión segura con el proveedor. Si un antivirus con análisis HTTPS, un filtro de red o un proxy inspecciona el tráfico, asegúrate de que tu sistema operativo confíe en su certificado y vuelve a intentarlo.",
  "API key":
    "Clave de API",
  "Access token":
    "Token de acceso",
  "Account balance":
    "Saldo de la cuenta",
  "Account lifetime spend":
    "Gasto total de la cuenta",
  "Account quota reported by Qoder CLI's get_usage_info control request. No prompt is sent, and session credits are not added to account usage. Qoder manages its own sign-in. No reset time or dollar conversion is inferred.":
    "Cuota de la cuenta indicada por la solicitud de control get_usage_info de Qoder CLI. No se envía ninguna instrucción y los créditos de sesión no se suman al uso de la cuenta. Qoder gestiona su propio inicio de sesión. No se deduce ninguna hora de restablecimiento ni conversión a dólares.",
  "Account token could not be secured.":
    "No se ha podido proteger el token de cuenta.",
  "Account-wide Go limits reported by OpenCode. Zen balances and local request history are not included in this connection.":
    "Límites Go de toda la cuenta indicados por OpenCode. Los saldos de Zen y el historial local de solicitudes no se incluyen en esta conexión.",
  "Add-on allowance":
    "Cuota adicional",
  "Agent usage":
    "Uso del agente",
  "Agentic research remaining":
    "Investigación agéntica restante",
  "Antigravity OAuth access token":
    "Token de acceso OAuth de Antigravity",
  "Antigravity production Cloud Code quota summary using a supplied OAuth access token. Missing pools remain unavailable. Argon stays separate; no dummy model fallback, local port discovery or OAuth renewal. The plan is not inferred.":
    "Resumen de cuotas de Cloud Code de producción de Antigravity con un token de acceso OAuth proporcionado. Las reservas que faltan siguen sin estar disponibles. Argon se muestra aparte; sin modelo sustituto ficticio, detección de puertos locales ni renovación OAuth. No se deduce el plan.",
  "Argon weekly":
    "Argon semanal",
  "Available requests":
    "Solicitudes disponibles",
  "Balance":
    "Saldo",
  "Billing-period energy":
    "Energía del periodo de facturación",
  "Business":
    "Business",
  "BytePlus Coding Plan quota from the active Ark CLI identity. Personal and bound team-seat windows stay separate; no admin seat sweep or dollar/token estimate. The CLI manages its sign-in; Tessaline never changes the profile or starts login.":
    "Cuota de BytePlus Coding Plan de la identidad activa de Ark CLI. Los periodos personales y los de puestos de equipo vinculados se muestran por separado; sin revisión de puestos por el administrador ni estimación en dólares o tokens. La CLI gestiona su inicio de sesión; Tessaline nunca cambia el perfil ni inicia sesión.",
  "Cached Kiro IDE quota at its saved timestamp, valid for at most 15 minutes. Open Kiro's account dashboard to update it. No credential read, token refresh or live request.":
    "Cuota de Kiro IDE en caché con su marca de tiempo de guardado, válida como máximo 15 minutos. Abre el panel de la cuenta en Kiro para actualizarla. Sin lectura de credenciales, actualización de tokens ni solicitudes en directo.",
  "Cached quota from the most recently updated JetBrains IDE, at the file modification time. Refresh AI Assistant in that IDE to update it. Multiple IDE accounts are not combined.":
    "Cuota en caché del IDE de JetBrains actualizado más recientemente, con la fecha de modificación del archivo. Actualiza AI Assistant en ese IDE para renovarla. No se combinan cuentas de varios IDE.",
  "Character allowance":
    "Cuota de caracteres",
  "Characters used":
    "Caracteres usados",
  "Chat":
    "Chat",
  "Choose a 30, 90, or 365 day history window.":
    "Elige un historial de 30, 90 o 365 días.",
  "Choose a JSON file up to 64 KiB.":
    "Elige un archivo JSON de 64 KiB como máximo.",
  "Choose a local file for the export.":
    "Elige un archivo local para la exportación.",
  "Choose a local preferences file.":
    "Elige un archivo de preferencias local.",
  "Choose a local profile directory inside your own home folder.":
    "Elige una carpeta de perfil local dentro de tu carpeta personal.",
  "Choose a regular JSON file.":
    "Elige un archivo JSON normal.",
  "Choose an absolute local profile directory under your home folder.":
    "Elige una carpeta de perfil local absoluta dentro de tu carpeta personal.",
  "Choose one to three usage notifications.":
    "Elige entre una y tres notificaciones de uso.",
  "Claude Code could not renew usage access yet. Tessaline will retry automatically.":
    "Claude Code aún no ha podido renovar el acceso al uso. Tessaline lo volverá a intentar automáticamente.",
  "Claude Code could not start automatic renewal. Update the official Claude Code CLI.":
    "Claude Code no ha podido iniciar la renovación automática. Actualiza la CLI oficial de Claude Code.",
  "Claude renewal is unavailable. Restart Tessaline.":
    "La renovación de Claude no está disponible. Reinicia Tessaline.",
  "Claude session":
    "Sesión de Claude",
  "Claude subscription tokens are not supported.":
    "No se admiten tokens de suscripción de Claude.",
  "Claude subscription tokens are not supported. Its local history connection is optional.":
    "No se admiten tokens de suscripción de Claude. Su conexión al historial local es opcional.",
  "Claude subscription tokens are not supported. Use its optional local history connection.":
    "No se admiten tokens de suscripción de Claude. Usa su conexión opcional al historial local.",
  "Claude weekly":
    "Claude semanal",
  "Cline VS Code/legacy CLI request history on this device. Cache tokens are separate in this source. No account quota, billing or account ownership inference.":
    "Historial de solicitudes de Cline VS Code/CLI antigua en este dispositivo. En esta fuente, los tokens de caché van aparte. No se deducen cuotas, facturación ni titularidad de la cuenta.",
  "Cloud balances only. Team members may share these balances. Local models are not counted.":
    "Solo saldos en la nube. Los miembros del equipo pueden compartir estos saldos. Los modelos locales no se cuentan.",
  "Cloud project ID":
    "ID del proyecto de Cloud",
  "Codex app-server initialization failed. Update the official CLI.":
    "Error al inicializar Codex app-server. Actualiza la CLI oficial.",
  "Codex could not accept the account token. Check the token and account ID, and update the official CLI if needed.":
    "Codex no ha podido aceptar el token de cuenta. Comprueba el token y el ID de la cuenta, y actualiza la CLI oficial si es necesario.",
  "Codex could not read quotas. Sign in using the official CLI; API-key-only accounts may not provide plan quotas.":
    "Codex no ha podido leer las cuotas. Inicia sesión con la CLI oficial; es posible que las cuentas que solo usan clave de API no ofrezcan cuotas del plan.",
  "Codex quota lookup timed out. Local history is still available.":
    "Se ha agotado el tiempo de la consulta de cuotas de Codex. El historial local sigue disponible.",
  "Coding Plan request quotas from the selected regional console. The five-hour quota restores on a rolling basis. Token Plan, model-token billing and other regions are excluded; no credential renewal.":
    "Cuotas de solicitudes de Coding Plan de la consola regional seleccionada. La cuota de cinco horas se recupera de forma continua. Se excluyen Token Plan, la facturación por tokens de modelo y otras regiones; sin renovación de credenciales.",
  "Completions":
    "Completados",
  "Credit balance":
    "Saldo de créditos",
  "Credits":
    "Créditos",
  "Credits remaining":
    "Créditos restantes",
  "Current overage":
    "Exceso actual",
  "Cursor models":
    "Modelos de Cursor",
  "Cursor returned an unsupported sign-in. Sign in again in Cursor or connect an account access token.":
    "Cursor ha devuelto un inicio de sesión no admitido. Vuelve a iniciar sesión en Cursor o conecta un token de acceso de cuenta.",
  "Cursor's decrypted sign-in is not supported.":
    "No se admite el inicio de sesión descifrado de Cursor.",
  "Cursor's encrypted sign-in is malformed. Sign in again in Cursor.":
    "El inicio de sesión cifrado de Cursor está dañado. Vuelve a iniciar sesión en Cursor.",
  "Cursor's encrypted sign-in version is not supported.":
    "No se admite la versión del inicio de sesión cifrado de Cursor.",
  "Cursor's local sign-in could not be opened. Close and reopen Cursor, then try again.":
    "No se ha podido abrir el inicio de sesión local de Cursor. Cierra y vuelve a abrir Cursor, y vuelve a intentarlo.",
  "Cursor's sign-in database is unavailable.":
    "La base de datos de inicio de sesión de Cursor no está disponible.",
  "Cursor's sign-in key could not be derived.":
    "No se ha podido derivar la clave de inicio de sesión de Cursor.",
  "DIEM balance":
    "Saldo DIEM",
  "Daily":
    "Diario",
  "DeepSeek reports insufficient balance for API calls.":
    "DeepSeek indica saldo insuficiente para las llamadas a la API.",
  "Duck.ai offers no usage data that Tessaline can read yet.":
    "Duck.ai aún no ofrece datos de uso que Tessaline pueda leer.",
  "Edit prediction limit":
    "Límite de predicciones",
  "Edit predictions":
    "Predicciones de edición",
  "Edit predictions used":
    "Predicciones usadas",
  "Enable live Claude usage in Connections to read live limits. Local history remains available.":
    "Activa el uso de Claude en directo en Conexiones para leer los límites en directo. El historial local sigue disponible.",
  "Energy remaining":
    "Energía restante",
  "Enter a valid account access token without spaces or line breaks.":
    "Introduce un token de acceso de cuenta válido, sin espacios ni saltos de línea.",
  "Enter a valid provider API key or access token without whitespace.":
    "Introduce una clave de API o un token de acceso válidos del proveedor, sin espacios.",
  "Enter a valid provider project or account ID.":
    "Introduce un ID de proyecto o de cuenta válido del proveedor.",
  "Enter an account access token, not an API key.":
    "Introduce un token de acceso de cuenta, no una clave de API.",
  "Enter the provider access token and its project or account ID.":
    "Introduce el token de acceso del proveedor y su ID de proyecto o de cuenta.",
  "Enter your positive numeric Zed user ID.":
    "Introduce tu ID de usuario de Zed (un número positivo).",
  "Enterprise":
    "Enterprise",
  "Experimental consumer rate-limit endpoint using a supplied account access token. API billing balance, browser/app credential extraction and challenge bypass are not included. No total allowance or reset time is inferred.":
    "Punto de acceso experimental de límites de frecuencia para consumidores, con un token de acceso de cuenta proporcionado. No incluye el saldo de facturación de la API, la extracción de credenciales del navegador o la aplicación ni la omisión de verificaciones. No se deduce ninguna cuota total ni hora de restablecimiento.",
  "External or custom XML entities are not supported.":
    "No se admiten entidades XML externas o personalizadas.",
  "Extra balance":
    "Saldo adicional",
  "Extra usage balance":
    "Saldo de uso adicional",
  "Fable":
    "Fable",
  "Factory default-organization limits from an explicitly supplied access token. No credential refresh, local-login discovery or legacy token-pool fallback.":
    "Límites de la organización predeterminada de Factory a partir de un token de acceso proporcionado expresamente. Sin actualización de credenciales, detección de inicios de sesión locales ni uso de la antigua reserva de tokens.",
  "Fireworks API key":
    "Clave de API de Fireworks",
  "Fireworks account ID":
    "ID de cuenta de Fireworks",
  "Fireworks rated billing summary for the last 30 UTC dates, including today. Daily costs can arrive late. This is not a credit balance, Fire Pass quota or paid invoice, and is not added to local Cost estimates.":
    "Resumen de facturación tarificada de Fireworks de los últimos 30 días UTC, hoy incluido. Los costes diarios pueden llegar con retraso. No es un saldo de créditos, una cuota de Fire Pass ni una factura pagada, y no se suma a las estimaciones de costes locales.",
  "Free":
    "Gratis",
  "Free allowance":
    "Cuota gratuita",
  "Free balance":
    "Saldo gratuito",
  "Free credit allowance":
    "Créditos gratuitos asignados",
  "Free credits remaining":
    "Créditos gratuitos restantes",
  "Free tier":
    "Nivel gratuito",
  "Gemini 4 Argon":
    "Gemini 4 Argon",
  "Gemini Code Assist quota for the supplied OAuth token and Cloud project. Model buckets remain separate. No inference, project onboarding or credential renewal.":
    "Cuota de Gemini Code Assist para el token OAuth y el proyecto de Cloud proporcionados. Las reservas por modelo se muestran por separado. Sin deducciones, incorporación de proyectos ni renovación de credenciales.",
  "Gemini OAuth access token":
    "Token de acceso OAuth de Gemini",
  "GitHub OAuth access token":
    "Token de acceso OAuth de GitHub",
  "Granted credits":
    "Créditos concedidos",
  "Included balance":
    "Saldo incluido",
  "Individual credits":
    "Créditos individuales",
  "Install the official BytePlus Ark CLI and sign in there before connecting.":
    "Instala la CLI oficial de BytePlus Ark e inicia sesión en ella antes de conectar.",
  "Install the official Codex CLI and sign in there to read quotas. Local history still works.":
    "Instala la CLI oficial de Codex e inicia sesión en ella para leer las cuotas. El historial local sigue funcionando.",
  "Install the official Codex CLI to use a supplied account token. No CLI sign-in or local history is required.":
    "Instala la CLI oficial de Codex para usar un token de cuenta proporcionado. No hace falta iniciar sesión en la CLI ni historial local.",
  "Install the official Qoder CLI and sign in there, then connect again.":
    "Instala la CLI oficial de Qoder, inicia sesión en ella y vuelve a conectar.",
  "Install the official native Claude Code CLI to renew usage access automatically.":
    "Instala la CLI nativa oficial de Claude Code para renovar automáticamente el acceso al uso.",
  "Invalid panel resize request":
    "Solicitud de cambio de tamaño del panel no válida",
  "Invalid usage notification.":
    "Notificación de uso no válida.",
  "Invalid usage wake request.":
    "Solicitud de activación de uso no válida.",
  "Key allowance":
    "Cuota de la clave",
  "Key remaining allowance":
    "Cuota restante de la clave",
  "Key spend this month":
    "Gasto de la clave este mes",
  "Key spend this week":
    "Gasto de la clave esta semana",
  "Key spend today":
    "Gasto de la clave hoy",
  "Kimi returned conflicting quota fields. Live counters are shown; contradictory ratios are omitted.":
    "Kimi ha devuelto campos de cuota contradictorios. Se muestran los contadores en directo; se omiten las proporciones contradictorias.",
  "Kiro has no dated saved quota. Open its account dashboard first.":
    "Kiro no tiene ninguna cuota guardada con fecha. Abre primero el panel de su cuenta.",
  "Kiro has no supported unexpired saved quota. No zero allowance was inferred.":
    "Kiro no tiene ninguna cuota guardada admitida y vigente. No se ha deducido una cuota nula.",
  "Kiro's saved quota is older than 15 minutes or has a future timestamp. Refresh the account dashboard in Kiro.":
    "La cuota guardada de Kiro tiene más de 15 minutos o una marca de tiempo futura. Actualiza el panel de la cuenta en Kiro.",
  "Labs remaining":
    "Labs restantes",
  "Last 30 days":
    "Últimos 30 días",
  "Legacy credit allowance":
    "Cuota de créditos antigua",
  "Legacy credit-account data from Warp's read-only usage query. Dollar-billed accounts may not expose these fields. Workspace and user grants are not combined; credits are not converted to dollars.":
    "Datos de la antigua cuenta de créditos, obtenidos de la consulta de uso de solo lectura de Warp. Es posible que las cuentas facturadas en dólares no muestren estos campos. Las asignaciones del espacio de trabajo y del usuario no se combinan; los créditos no se convierten a dólares.",
  "Legacy credits used":
    "Créditos antiguos usados",
  "Lite":
    "Lite",
  "Local usage records could not be interpreted. No zero usage has been inferred.":
    "No se han podido interpretar los registros de uso locales. No se ha deducido un uso nulo.",
  "Max":
    "Max",
  "Max 20x":
    "Max 20x",
  "Max 5x":
    "Max 5x",
  "Microsoft Copilot offers no usage data that Tessaline can read yet.":
    "Microsoft Copilot aún no ofrece datos de uso que Tessaline pueda leer.",
  "Missing IDE quota allowance.":
    "Falta la cuota del IDE.",
  "Missing IDE quota usage.":
    "Falta el uso de la cuota del IDE.",
  "Monthly":
    "Mensual",
  "Monthly cap":
    "Límite mensual",
  "Monthly characters":
    "Caracteres mensuales",
  "Monthly credits remaining":
    "Créditos mensuales restantes",
  "Monthly included credits":
    "Créditos mensuales incluidos",
  "Muse device history: reported total_tokens when available, otherwise recorded input_tokens + output_tokens only. Cache and reasoning fields are never added separately. This is not a subscription quota or bill.":
    "Historial del dispositivo de Muse: total_tokens indicado cuando está disponible; si no, solo input_tokens + output_tokens registrados. Los campos de caché y de razonamiento nunca se suman por separado. No es una cuota de suscripción ni una factura.",
  "Neuralwatt does not report an active subscription. Available balances are shown.":
    "Neuralwatt no indica ninguna suscripción activa. Se muestran los saldos disponibles.",
  "No JetBrains IDE settings were found.":
    "No se han encontrado ajustes de IDE de JetBrains.",
  "No active Coding Plan usage was returned for this console sign-in and region. No quota was inferred.":
    "No se ha devuelto ningún uso activo de Coding Plan para este inicio de sesión en la consola y esta región. No se ha deducido ninguna cuota.",
  "No active Cursor allowance is available for this account.":
    "No hay ninguna cuota activa de Cursor disponible para esta cuenta.",
  "No bounded saved Kiro quota was found.":
    "No se ha encontrado ninguna cuota guardada y delimitada de Kiro.",
  "No key required":
    "No se necesita clave",
  "No local usage files could be read.":
    "No se ha podido leer ningún archivo de uso local.",
  "No readable Kiro IDE state was found.":
    "No se ha encontrado ningún estado legible de Kiro IDE.",
  "No readable local usage directory was found. Open the provider and record some usage first.":
    "No se ha encontrado ninguna carpeta de uso local legible. Abre primero el proveedor y úsalo un poco.",
  "No recorded session files were found. Use the provider first.":
    "No se han encontrado archivos de sesión registrados. Usa primero el proveedor.",
  "No saved AI Assistant quota was found. Open AI Assistant in your IDE first.":
    "No se ha encontrado ninguna cuota guardada de AI Assistant. Abre primero AI Assistant en tu IDE.",
  "No saved token. Add a connection in Connections.":
    "No hay ningún token guardado. Añade una conexión en Conexiones.",
  "No supported local usage files were found. Open the provider and record some usage first.":
    "No se han encontrado archivos de uso locales admitidos. Abre primero el proveedor y úsalo un poco.",
  "No supported provider profile was found in that directory.":
    "No se ha encontrado ningún perfil de proveedor admitido en esa carpeta.",
  "No supported request-level Cline usage was found. Current SDK session formats and aggregated deleted requests are not inferred as daily usage.":
    "No se ha encontrado uso de Cline admitido por solicitud. Los formatos de sesión actuales del SDK y las solicitudes eliminadas agregadas no se interpretan como uso diario.",
  "Not available yet":
    "Aún no disponible",
  "Notification permission could not be requested.":
    "No se ha podido solicitar el permiso de notificaciones.",
  "Notification settings could not be read.":
    "No se han podido leer los ajustes de notificaciones.",
  "On-demand":
    "Bajo demanda",
  "On-demand (team)":
    "Bajo demanda (equipo)",
  "Open the installed app before enabling Start at login.":
    "Abre la aplicación instalada antes de activar Iniciar al arrancar la sesión.",
  "Opus":
    "Opus",
  "Orb usage":
    "Uso de Orb",
  "Organization allowance":
    "Cuota de la organización",
  "Other models":
    "Otros modelos",
  "Paid balance":
    "Saldo de pago",
  "Panel positioning failed":
    "Error al colocar el panel",
  "Partial Cline request history. Aggregated deleted/subagent rows without original request dates are excluded. No account quota or billing inference.":
    "Historial parcial de solicitudes de Cline. Se excluyen las filas agregadas eliminadas o de subagentes sin fecha de solicitud original. No se deducen cuotas ni facturación.",
  "Partial device history: some records could not be read. No account quota or billing status is inferred.":
    "Historial parcial del dispositivo: no se han podido leer algunos registros. No se deduce ninguna cuota ni estado de facturación.",
  "Pay as you go":
    "Pago por uso",
  "Pay-as-you-go cap":
    "Límite de pago por uso",
  "Personal":
    "Personal",
  "Personal credits used":
    "Créditos personales usados",
  "Plan allowance":
    "Cuota del plan",
  "Pro":
    "Pro",
  "Pro trial":
    "Prueba de Pro",
  "Provider credential could not be secured.":
    "No se ha podido proteger la credencial del proveedor.",
  "Purchased credits":
    "Créditos comprados",
  "Purchased credits remaining":
    "Créditos comprados restantes",
  "Qoder could not read account usage. Open Qoder and check its sign-in.":
    "Qoder no ha podido leer el uso de la cuenta. Abre Qoder y comprueba su inicio de sesión.",
  "Qoder closed its output without returning usage. Update Qoder, then retry.":
    "Qoder cerró su salida sin devolver el uso. Actualiza Qoder y vuelve a intentarlo.",
  "Qoder crashed or was killed before returning usage. Retry, or reinstall Qoder if it keeps happening.":
    "Qoder falló o fue detenido antes de devolver el uso. Vuelve a intentarlo o reinstala Qoder si sigue ocurriendo.",
  "Qoder did not return usage in time. Open Qoder, sign in and retry.":
    "Qoder no ha devuelto el uso a tiempo. Abre Qoder, inicia sesión y vuelve a intentarlo.",
  "Qoder exited without returning usage. Run Qoder in a terminal to check its sign-in, then retry.":
    "Qoder se cerró sin devolver el uso. Ejecuta Qoder en una terminal para comprobar su inicio de sesión y vuelve a intentarlo.",
  "Qoder input is unavailable.":
    "La entrada de Qoder no está disponible.",
  "Qoder output is unavailable.":
    "La salida de Qoder no está disponible.",
  "Qoder requested an interactive action. Open Qoder separately; Tessaline does not approve tools or sign-in actions.":
    "Qoder ha pedido una acción interactiva. Abre Qoder por separado; Tessaline no aprueba herramientas ni acciones de inicio de sesión.",
  "Qoder returned an unsupported usage response.":
    "Qoder ha devuelto una respuesta de uso no admitida.",
  "Qoder returned too many unrelated control messages.":
    "Qoder ha devuelto demasiados mensajes de control no relacionados.",
  "Qoder's usage request could not be sent.":
    "No se ha podido enviar la solicitud de uso de Qoder.",
  "Qoder's usage response could not be read.":
    "No se ha podido leer la respuesta de uso de Qoder.",
  "Qoder's usage response exceeds the read limit.":
    "La respuesta de uso de Qoder supera el límite de lectura.",
  "Queries remaining":
    "Consultas restantes",
  "Rated billing line items":
    "Partidas de facturación tarificadas",
  "Rated cost · 30 UTC days":
    "Coste tarificado · 30 días UTC",
  "Read-only Amp balance RPC. Rounded renewal days and replenishment rates are not exact reset times.":
    "RPC de saldo de Amp de solo lectura. Los días de renovación redondeados y las tasas de reposición no son horas de restablecimiento exactas.",
  "Reads the AI quota that JetBrains IDEs keep on this computer.":
    "Lee la cuota de IA que los IDE de JetBrains guardan en este equipo.",
  "Reads the Gemini CLI request quotas of your Google Cloud project with your OAuth access token.":
    "Lee las cuotas de solicitudes de Gemini CLI de tu proyecto de Google Cloud con tu token de acceso OAuth.",
  "Reads the account balance of your DeepSeek API key, in each currency the account holds.":
    "Lee el saldo de la cuenta de tu clave de API de DeepSeek, en cada moneda de la cuenta.",
  "Reads the balances and rate limits that Venice reports for your API key.":
    "Lee los saldos y los límites de frecuencia que Venice indica para tu clave de API.",
  "Reads the billing summary of your Fireworks account.":
    "Lee el resumen de facturación de tu cuenta de Fireworks.",
  "Reads the character allowance of your ElevenLabs subscription and when it renews.":
    "Lee la cuota de caracteres de tu suscripción de ElevenLabs y cuándo se renueva.",
  "Reads the credit balance and spending of your Vercel AI Gateway team.":
    "Lee el saldo de créditos y el gasto de tu equipo de Vercel AI Gateway.",
  "Reads the credits and limits of your Grok plan.":
    "Lee los créditos y los límites de tu plan de Grok.",
  "Reads the credits and request counts that CrofAI reports for your API key.":
    "Lee los créditos y el número de solicitudes que CrofAI indica para tu clave de API.",
  "Reads the credits and subscription allowance of your Nous Portal account.":
    "Lee los créditos y la cuota de suscripción de tu cuenta de Nous Portal.",
  "Reads the credits and subscription of your Command Code account.":
    "Lee los créditos y la suscripción de tu cuenta de Command Code.",
  "Reads the credits of your Kiro sign-in from the files Kiro keeps on this computer.":
    "Lee los créditos de tu inicio de sesión de Kiro desde los archivos que Kiro guarda en este equipo.",
  "Reads the edit prediction and prompt allowances of your Zed plan.":
    "Lee las cuotas de predicciones de edición y de instrucciones de tu plan de Zed.",
  "Reads the energy and request allowances of your Neuralwatt plan.":
    "Lee las cuotas de energía y de solicitudes de tu plan de Neuralwatt.",
  "Reads the free allowance and credit balance of your Amp account.":
    "Lee la cuota gratuita y el saldo de créditos de tu cuenta de Amp.",
  "Reads the model quotas of your Antigravity sign-in with its OAuth access token.":
    "Lee las cuotas por modelo de tu inicio de sesión de Antigravity con su token de acceso OAuth.",
  "Reads the premium request and chat allowances of your GitHub Copilot plan.":
    "Lee las cuotas de solicitudes premium y de chat de tu plan de GitHub Copilot.",
  "Reads the prompt and tool allowances of your BigModel coding plan.":
    "Lee las cuotas de instrucciones y de herramientas de tu plan de programación de BigModel.",
  "Reads the prompt and tool allowances of your Z.ai coding plan.":
    "Lee las cuotas de instrucciones y de herramientas de tu plan de programación de Z.ai.",
  "Reads the prompt credits and allowances of your Windsurf plan.":
    "Lee los créditos de instrucciones y las cuotas de tu plan de Windsurf.",
  "Reads the prompts left in your MiniMax coding plan on the China platform.":
    "Lee las instrucciones que te quedan en tu plan de programación de MiniMax en la plataforma de China.",
  "Reads the prompts left in your MiniMax coding plan.":
    "Lee las instrucciones que te quedan en tu plan de programación de MiniMax.",
  "Reads the query counts that Perplexity reports for your account.":
    "Lee el número de consultas que Perplexity indica para tu cuenta.",
  "Reads the request allowances of your Alibaba Cloud Coding Plan.":
    "Lee las cuotas de solicitudes de tu Alibaba Cloud Coding Plan.",
  "Reads the request allowances of your Alibaba Coding Plan on the China site.":
    "Lee las cuotas de solicitudes de tu Alibaba Coding Plan en el sitio de China.",
  "Reads the request allowances of your Kimi Code plan.":
    "Lee las cuotas de solicitudes de tu plan de Kimi Code.",
  "Reads the request allowances of your Synthetic subscription.":
    "Lee las cuotas de solicitudes de tu suscripción de Synthetic.",
  "Reads the request limits of your Warp plan.":
    "Lee los límites de solicitudes de tu plan de Warp.",
  "Reads the session and weekly usage of your Ollama Cloud plan.":
    "Lee el uso por sesión y semanal de tu plan de Ollama Cloud.",
  "Reads the sessions that pi records on this computer, with their token counts.":
    "Lee las sesiones que pi registra en este equipo, con su número de tokens.",
  "Reads the spending limit of your OpenRouter key and the credits left on the account.":
    "Lee el límite de gasto de tu clave de OpenRouter y los créditos que le quedan a la cuenta.",
  "Reads the task history that Cline records on this computer, with its token counts and costs.":
    "Lee el historial de tareas que Cline registra en este equipo, con su número de tokens y sus costes.",
  "Reads the token allowances of your Factory Droid organization hosted in Europe.":
    "Lee las cuotas de tokens de tu organización de Factory Droid alojada en Europa.",
  "Reads the token allowances of your Factory Droid organization.":
    "Lee las cuotas de tokens de tu organización de Factory Droid.",
  "Reads the usage allowance that Pioneer reports for your API key.":
    "Lee la cuota de uso que Pioneer indica para tu clave de API.",
  "Reads the usage allowances of your Devin plan.":
    "Lee las cuotas de uso de tu plan de Devin.",
  "Reads the usage that Meta Muse records in its files on this computer.":
    "Lee el uso que Meta Muse registra en sus archivos en este equipo.",
  "Reads the usage that Xal records in its files on this computer.":
    "Lee el uso que Xal registra en sus archivos en este equipo.",
  "Reads the usage that Zcode records in its files on this computer.":
    "Lee el uso que Zcode registra en sus archivos en este equipo.",
  "Reads the usage windows of your OpenCode Go or Go Plus subscription.":
    "Lee los periodos de uso de tu suscripción de OpenCode Go o Go Plus.",
  "Reads your BytePlus Coding Plan allowances through the BytePlus Ark command-line tool installed on this computer.":
    "Lee las cuotas de tu BytePlus Coding Plan con la herramienta de línea de comandos BytePlus Ark instalada en este equipo.",
  "Reads your Qoder credits through the Qoder command-line tool installed on this computer.":
    "Lee tus créditos de Qoder con la herramienta de línea de comandos de Qoder instalada en este equipo.",
  "Recorded on this device in the local time zone. This is not an account quota, invoice or subscription status.":
    "Registrado en este dispositivo en la zona horaria local. No es una cuota de cuenta, una factura ni un estado de suscripción.",
  "Reported usage":
    "Uso indicado",
  "Request allowance":
    "Cuota de solicitudes",
  "Requests used":
    "Solicitudes usadas",
  "Research remaining":
    "Investigación restante",
  "Saved IDE allowance":
    "Cuota guardada del IDE",
  "Saved bonus credits":
    "Créditos extra guardados",
  "Saved connection is locked. Open Connections and choose Unlock saved connection.":
    "La conexión guardada está bloqueada. Abre Conexiones y elige Desbloquear la conexión guardada.",
  "Saved credential belongs to another provider.":
    "La credencial guardada pertenece a otro proveedor.",
  "Saved credits":
    "Créditos guardados",
  "Saved provider credential could not be opened.":
    "No se ha podido abrir la credencial guardada del proveedor.",
  "Saved token belongs to another provider. Reconnect in Connections.":
    "El token guardado pertenece a otro proveedor. Vuelve a conectarlo en Conexiones.",
  "Saved token could not be opened. Replace it in Connections.":
    "No se ha podido abrir el token guardado. Sustitúyelo en Conexiones.",
  "Saved trial credits":
    "Créditos de prueba guardados",
  "Session":
    "Sesión",
  "Shared weekly pool":
    "Reserva semanal compartida",
  "Sign in to Claude Code on this device, then refresh here.":
    "Inicia sesión en Claude Code en este dispositivo y actualiza aquí.",
  "Sign in to Claude Code with your Claude subscription to read usage limits.":
    "Inicia sesión en Claude Code con tu suscripción de Claude para leer los límites de uso.",
  "Sign in to Cursor on this device, then try again.":
    "Inicia sesión en Cursor en este dispositivo y vuelve a intentarlo.",
  "Sign in using the BytePlus Ark CLI, then reconnect. Tessaline does not start a login flow.":
    "Inicia sesión con BytePlus Ark CLI y vuelve a conectar. Tessaline no inicia ningún proceso de inicio de sesión.",
  "Some Factory windows are missing or expired and were omitted. No unused allowance was inferred. This connection uses an explicitly supplied access token; sign in again in Droid when it expires.":
    "Faltan algunos periodos de Factory o han caducado, y se han omitido. No se ha deducido ninguna cuota sin usar. Esta conexión usa un token de acceso proporcionado expresamente; vuelve a iniciar sesión en Droid cuando caduque.",
  "Some provider fields are unavailable for this credential. Available values are shown.":
    "Algunos campos del proveedor no están disponibles para esta credencial. Se muestran los valores disponibles.",
  "Sonnet":
    "Sonnet",
  "Spend this month":
    "Gasto este mes",
  "Student":
    "Estudiante",
  "Subscription":
    "Suscripción",
  "Subscription credits":
    "Créditos de suscripción",
  "Team":
    "Team",
  "Team credit balance":
    "Saldo de créditos del equipo",
  "Team lifetime spend":
    "Gasto total del equipo",
  "Team seat":
    "Puesto de equipo",
  "Tessaline could not connect to the provider. Check your internet connection, VPN or proxy settings, then try again.":
    "Tessaline no ha podido conectarse al proveedor. Comprueba tu conexión a Internet, la VPN o los ajustes del proxy y vuelve a intentarlo.",
  "The BytePlus usage reader could not complete.":
    "El lector de uso de BytePlus no ha podido terminar.",
  "The ChatGPT account ID is not valid.":
    "El ID de cuenta de ChatGPT no es válido.",
  "The Claude Code credential file is readable by other users. Restrict its permissions before enabling live usage.":
    "Otros usuarios pueden leer el archivo de credenciales de Claude Code. Restringe sus permisos antes de activar el uso en directo.",
  "The Claude Code sign-in could not be checked.":
    "No se ha podido comprobar el inicio de sesión de Claude Code.",
  "The Claude Code sign-in could not be read.":
    "No se ha podido leer el inicio de sesión de Claude Code.",
  "The Claude Code sign-in format is not supported.":
    "No se admite el formato del inicio de sesión de Claude Code.",
  "The Claude Code sign-in is unexpectedly large.":
    "El inicio de sesión de Claude Code es inesperadamente grande.",
  "The Codex account token cannot read subscription limits. Replace it in Connections.":
    "El token de cuenta de Codex no puede leer los límites de la suscripción. Sustitúyelo en Conexiones.",
  "The Codex app-server request could not be sent.":
    "No se ha podido enviar la solicitud a Codex app-server.",
  "The Codex app-server response exceeded the safe size limit.":
    "La respuesta de Codex app-server ha superado el límite de tamaño seguro.",
  "The Codex app-server returned an unsupported response.":
    "Codex app-server ha devuelto una respuesta no admitida.",
  "The Codex quota lookup could not complete.":
    "No se ha podido completar la consulta de cuotas de Codex.",
  "The Codex token lookup could not complete.":
    "No se ha podido completar la consulta del token de Codex.",
  "The Fireworks account ID is missing.":
    "Falta el ID de cuenta de Fireworks.",
  "The Fireworks usage endpoint is invalid.":
    "El punto de acceso de uso de Fireworks no es válido.",
  "The IDE configuration directory is unavailable.":
    "La carpeta de configuración del IDE no está disponible.",
  "The IDE has not saved an AI Assistant quota.":
    "El IDE no ha guardado ninguna cuota de AI Assistant.",
  "The IDE quota JSON is invalid.":
    "El JSON de la cuota del IDE no es válido.",
  "The IDE quota XML is invalid.":
    "El XML de la cuota del IDE no es válido.",
  "The IDE quota attribute cannot be decoded.":
    "No se puede descodificar el atributo de cuota del IDE.",
  "The IDE quota attribute is invalid.":
    "El atributo de cuota del IDE no es válido.",
  "The IDE quota file exceeds the read limit.":
    "El archivo de cuota del IDE supera el límite de lectura.",
  "The IDE settings directory could not be inspected.":
    "No se ha podido examinar la carpeta de ajustes del IDE.",
  "The IDE settings entry could not be inspected.":
    "No se ha podido examinar la entrada de ajustes del IDE.",
  "The Kiro database could not be configured.":
    "No se ha podido configurar la base de datos de Kiro.",
  "The Model Studio console request failed. Check your console sign-in and Coding Plan permissions.":
    "Error en la solicitud a la consola de Model Studio. Comprueba tu inicio de sesión en la consola y tus permisos de Coding Plan.",
  "The Qoder usage reader could not complete.":
    "El lector de uso de Qoder no ha podido terminar.",
  "The account token could not be removed.":
    "No se ha podido eliminar el token de cuenta.",
  "The account token could not be saved.":
    "No se ha podido guardar el token de cuenta.",
  "The account token has expired or cannot read subscription limits. Replace it in Connections.":
    "El token de cuenta ha caducado o no puede leer los límites de la suscripción. Sustitúyelo en Conexiones.",
  "The app location could not be read.":
    "No se ha podido leer la ubicación de la aplicación.",
  "The application is exiting.":
    "La aplicación se está cerrando.",
  "The billing date range is unavailable.":
    "El intervalo de fechas de facturación no está disponible.",
  "The built-in provider catalog is unavailable.":
    "El catálogo de proveedores integrado no está disponible.",
  "The built-in provider request is invalid.":
    "La solicitud del proveedor integrado no es válida.",
  "The changed login setting could not be verified.":
    "No se ha podido verificar el cambio en el ajuste de inicio de sesión.",
  "The command could not complete.":
    "No se ha podido completar el comando.",
  "The configuration directory is unavailable.":
    "La carpeta de configuración no está disponible.",
  "The export could not be created in this folder.":
    "No se ha podido crear la exportación en esta carpeta.",
  "The export could not be saved. The previous file was kept.":
    "No se ha podido guardar la exportación. Se ha conservado el archivo anterior.",
  "The export dialog could not be opened.":
    "No se ha podido abrir el diálogo de exportación.",
  "The export format or size is invalid.":
    "El formato o el tamaño de la exportación no es válido.",
  "The home directory is unavailable.":
    "La carpeta personal no está disponible.",
  "The import dialog could not be opened.":
    "No se ha podido abrir el diálogo de importación.",
  "The local Zcode databases could not be read or have an unsupported usage schema.":
    "No se han podido leer las bases de datos locales de Zcode o tienen un esquema de uso no admitido.",
  "The local profile directory could not be opened.":
    "No se ha podido abrir la carpeta de perfil local.",
  "The local provider directory is unavailable.":
    "La carpeta local del proveedor no está disponible.",
  "The local session directory could not be read.":
    "No se ha podido leer la carpeta de sesiones local.",
  "The local session directory nesting exceeds the scan limit.":
    "El anidamiento de la carpeta de sesiones local supera el límite de análisis.",
  "The local session entry could not be inspected.":
    "No se ha podido examinar la entrada de sesión local.",
  "The local session entry could not be read.":
    "No se ha podido leer la entrada de sesión local.",
  "The local usage directory could not be read.":
    "No se ha podido leer la carpeta de uso local.",
  "The local usage file could not be inspected.":
    "No se ha podido examinar el archivo de uso local.",
  "The local usage scan could not complete.":
    "No se ha podido completar el análisis del uso local.",
  "The login default could not be saved.":
    "No se ha podido guardar el ajuste de inicio de sesión predeterminado.",
  "The login settings folder could not be created.":
    "No se ha podido crear la carpeta de ajustes de inicio de sesión.",
  "The login settings folder is unavailable.":
    "La carpeta de ajustes de inicio de sesión no está disponible.",
  "The official Codex app-server could not be started.":
    "No se ha podido iniciar el Codex app-server oficial.",
  "The preferences file could not be checked.":
    "No se ha podido comprobar el archivo de preferencias.",
  "The preferences file could not be opened.":
    "No se ha podido abrir el archivo de preferencias.",
  "The preferences file could not be read.":
    "No se ha podido leer el archivo de preferencias.",
  "The preferences file exceeds 64 KiB.":
    "El archivo de preferencias supera los 64 KiB.",
  "The preferences file is not UTF-8 JSON.":
    "El archivo de preferencias no es JSON en UTF-8.",
  "The previous shortcut could not be released. Try again.":
    "No se ha podido liberar el atajo anterior. Vuelve a intentarlo.",
  "The provider CLI returned an unsupported usage format.":
    "La CLI del proveedor ha devuelto un formato de uso no admitido.",
  "The provider app's database is too large to copy for reading. Open and close the app once, then try again.":
    "La base de datos de la aplicación del proveedor es demasiado grande para copiarla y leerla. Abre y cierra la aplicación una vez y vuelve a intentarlo.",
  "The provider app's database could not be copied for reading. Try again.":
    "No se pudo copiar la base de datos de la aplicación del proveedor para leerla. Vuelve a intentarlo.",
  "The provider app's database could not be copied for reading: Tessaline's runtime folder is full or not writable.":
    "No se pudo copiar la base de datos de la aplicación del proveedor para leerla: la carpeta de ejecución de Tessaline está llena o no admite escritura.",
  "The provider app's database is damaged and cannot be read.":
    "La base de datos de la aplicación del proveedor está dañada y no se puede leer.",
  "The provider app's database is busy. Try again.":
    "La base de datos de la aplicación del proveedor está ocupada. Vuelve a intentarlo.",
  "The provider app's database cannot be read: a file beside it is not a regular file.":
    "No se puede leer la base de datos de la aplicación del proveedor: un archivo junto a ella no es un archivo normal.",
  "The provider access token is missing.":
    "Falta el token de acceso del proveedor.",
  "The provider could not be reached. Check your connection and try again.":
    "No se ha podido contactar con el proveedor. Comprueba tu conexión y vuelve a intentarlo.",
  "The provider credential changed during refresh. Try again.":
    "La credencial del proveedor ha cambiado durante la actualización. Vuelve a intentarlo.",
  "The provider credential could not be saved.":
    "No se ha podido guardar la credencial del proveedor.",
  "The provider did not respond in time. Check your connection and try again.":
    "El proveedor no ha respondido a tiempo. Comprueba tu conexión y vuelve a intentarlo.",
  "The provider is limiting requests.":
    "El proveedor está limitando las solicitudes.",
  "The provider is limiting requests. Wait for the retry time.":
    "El proveedor está limitando las solicitudes. Espera al tiempo de reintento.",
  "The provider is limiting usage requests.":
    "El proveedor está limitando las solicitudes de uso.",
  "The provider is limiting usage requests. Wait for its retry time.":
    "El proveedor está limitando las solicitudes de uso. Espera a su tiempo de reintento.",
  "The provider page could not be opened":
    "No se ha podido abrir la página del proveedor",
  "The provider response could not be read.":
    "No se ha podido leer la respuesta del proveedor.",
  "The provider response format is not supported.":
    "No se admite el formato de la respuesta del proveedor.",
  "The provider response is unexpectedly large.":
    "La respuesta del proveedor es inesperadamente grande.",
  "The provider returned no supported usage limits. No values have been invented.":
    "El proveedor no ha devuelto ningún límite de uso admitido. No se ha inventado ningún valor.",
  "The provider returned no supported usage or balance data. No values were invented.":
    "El proveedor no ha devuelto datos de uso ni de saldo admitidos. No se ha inventado ningún valor.",
  "The provider returned no usage stream.":
    "El proveedor no ha devuelto ningún flujo de uso.",
  "The provider usage command timed out.":
    "Se ha agotado el tiempo del comando de uso del proveedor.",
  "The provider usage reader could not start.":
    "No se ha podido iniciar el lector de uso del proveedor.",
  "The provider usage reader did not exit cleanly.":
    "El lector de uso del proveedor no ha terminado correctamente.",
  "The provider usage reader did not finish.":
    "El lector de uso del proveedor no ha terminado.",
  "The provider usage reader failed. Open its CLI and check your sign-in.":
    "Error del lector de uso del proveedor. Abre su CLI y comprueba tu inicio de sesión.",
  "The provider usage response could not be read.":
    "No se ha podido leer la respuesta de uso del proveedor.",
  "The provider usage response has an unsupported format.":
    "La respuesta de uso del proveedor tiene un formato no admitido.",
  "The provider usage response is too large.":
    "La respuesta de uso del proveedor es demasiado grande.",
  "The provider usage stream could not be read.":
    "No se ha podido leer el flujo de uso del proveedor.",
  "The provider usage stream exceeds the read limit.":
    "El flujo de uso del proveedor supera el límite de lectura.",
  "The saved IDE quota could not be opened.":
    "No se ha podido abrir la cuota guardada del IDE.",
  "The saved IDE quota could not be read.":
    "No se ha podido leer la cuota guardada del IDE.",
  "The saved IDE quota is older than 24 hours or has a future timestamp. Refresh AI Assistant in your IDE.":
    "La cuota guardada del IDE tiene más de 24 horas o una marca de tiempo futura. Actualiza AI Assistant en tu IDE.",
  "The saved IDE quota window has expired. Refresh AI Assistant in your IDE.":
    "El periodo de la cuota guardada del IDE ha caducado. Actualiza AI Assistant en tu IDE.",
  "The saved Kiro quota has an unsupported format.":
    "La cuota guardada de Kiro tiene un formato no admitido.",
  "The saved account token changed during refresh. Try again.":
    "El token de cuenta guardado ha cambiado durante la actualización. Vuelve a intentarlo.",
  "The saved account token could not be read.":
    "No se ha podido leer el token de cuenta guardado.",
  "The saved login default could not be read.":
    "No se ha podido leer el ajuste de inicio de sesión predeterminado guardado.",
  "The saved provider credential could not be read.":
    "No se ha podido leer la credencial guardada del proveedor.",
  "The saved provider credential could not be removed.":
    "No se ha podido eliminar la credencial guardada del proveedor.",
  "The saved token has an invalid size. Replace it in Connections.":
    "El token guardado tiene un tamaño no válido. Sustitúyelo en Conexiones.",
  "The shortcut change could not be rolled back. Restart Tessaline before changing keys again.":
    "No se ha podido deshacer el cambio de atajo. Reinicia Tessaline antes de volver a cambiar las teclas.",
  "The shortcut setting could not be changed.":
    "No se ha podido cambiar el ajuste del atajo.",
  "The shortcut setting is unavailable.":
    "El ajuste del atajo no está disponible.",
  "The support export exceeds 64 KiB.":
    "La exportación de asistencia supera los 64 KiB.",
  "The system login setting could not be changed.":
    "No se ha podido cambiar el ajuste de inicio de sesión del sistema.",
  "The system login setting could not be changed. Check your system permissions.":
    "No se ha podido cambiar el ajuste de inicio de sesión del sistema. Revisa los permisos del sistema.",
  "The system login setting could not be checked.":
    "No se ha podido comprobar el ajuste de inicio de sesión del sistema.",
  "The system login setting could not be read.":
    "No se ha podido leer el ajuste de inicio de sesión del sistema.",
  "The system login setting could not be verified.":
    "No se ha podido verificar el ajuste de inicio de sesión del sistema.",
  "The usage notification could not be queued.":
    "No se ha podido poner en cola la notificación de uso.",
  "The usage refresh could not complete.":
    "No se ha podido completar la actualización del uso.",
  "There are too many local usage files to read safely.":
    "Hay demasiados archivos de uso locales para leerlos de forma segura.",
  "This Codex token needs a ChatGPT account ID. Enter the account ID with its OAuth access token.":
    "Este token de Codex necesita un ID de cuenta de ChatGPT. Introduce el ID de la cuenta con su token de acceso OAuth.",
  "This connection does not use a saved credential.":
    "Esta conexión no usa ninguna credencial guardada.",
  "This credential cannot read the provider's usage data. Check its permissions or replace it.":
    "Esta credencial no puede leer los datos de uso del proveedor. Comprueba sus permisos o sustitúyela.",
  "This is the default provider profile. Use its connection above instead of adding it twice.":
    "Este es el perfil predeterminado del proveedor. Usa su conexión de arriba en lugar de añadirlo dos veces.",
  "This local provider has no usage reader.":
    "Este proveedor local no tiene lector de uso.",
  "This organization-managed seat does not report a personal percentage allowance. Organization billing is not requested.":
    "Este puesto gestionado por la organización no indica una cuota personal en porcentaje. No se solicita la facturación de la organización.",
  "This provider has no CLI usage reader.":
    "Este proveedor no tiene lector de uso por CLI.",
  "This provider has no verified usage mapper.":
    "Este proveedor no tiene una conversión de uso verificada.",
  "This provider's read-only integration is still under review.":
    "La integración de solo lectura de este proveedor aún está en revisión.",
  "This shortcut could not be registered. Choose another combination.":
    "No se ha podido registrar este atajo. Elige otra combinación.",
  "This weekly pool may also appear in Cursor. It is shown separately and is not added to a combined allowance.":
    "Esta reserva semanal también puede aparecer en Cursor. Se muestra por separado y no se suma a una cuota combinada.",
  "Today":
    "Hoy",
  "Too many IDE settings directories to inspect safely.":
    "Hay demasiadas carpetas de ajustes del IDE para examinarlas de forma segura.",
  "Too many local session files to scan safely.":
    "Hay demasiados archivos de sesión locales para analizarlos de forma segura.",
  "Too many session directories to scan safely.":
    "Hay demasiadas carpetas de sesión para analizarlas de forma segura.",
  "USD balance":
    "Saldo en USD",
  "Unknown additional provider":
    "Proveedor adicional desconocido",
  "Unknown model":
    "Modelo desconocido",
  "Unknown provider page":
    "Página de proveedor desconocida",
  "Unknown saved connection.":
    "Conexión guardada desconocida.",
  "Unsupported language":
    "Idioma no admitido",
  "Usage history could not be read.":
    "No se ha podido leer el historial de uso.",
  "User bonus credits remaining":
    "Créditos extra del usuario restantes",
  "Uses installed BytePlus Ark CLI":
    "Usa BytePlus Ark CLI instalado",
  "Uses installed Qoder CLI":
    "Usa Qoder CLI instalado",
  "VIP":
    "VIP",
  "Venice reports API access is not currently permitted.":
    "Venice indica que el acceso a la API no está permitido actualmente.",
  "Web searches":
    "Búsquedas web",
  "Weekly":
    "Semanal",
  "Yesterday":
    "Ayer",
  "Your Claude Code sign-in cannot read usage limits. Sign in again in Claude Code with your Claude account.":
    "Tu inicio de sesión de Claude Code no puede leer los límites de uso. Vuelve a iniciar sesión en Claude Code con tu cuenta de Claude.",
  "Your Claude Code sign-in has expired.":
    "Tu inicio de sesión de Claude Code ha caducado.",
  "Your Codex account token expired. Replace it in Connections.":
    "Tu token de cuenta de Codex ha caducado. Sustitúyelo en Conexiones.",
  "Your Codex sign-in changed. Refresh again to read the current account.":
    "Tu inicio de sesión de Codex ha cambiado. Vuelve a actualizar para leer la cuenta actual.",
  "Your home directory could not be checked.":
    "No se ha podido comprobar tu carpeta personal.",
  "Your home directory could not be found.":
    "No se ha encontrado tu carpeta personal.",
  "Your local sign-in could not be read.":
    "No se ha podido leer tu inicio de sesión local.",
  "Your provider sign-in changed. Refresh again to read the current account.":
    "Tu inicio de sesión del proveedor ha cambiado. Vuelve a actualizar para leer la cuenta actual.",
  "Your sign-in cannot read usage limits. Sign in again using the provider app.":
    "Tu inicio de sesión no puede leer los límites de uso. Vuelve a iniciar sesión con la aplicación del proveedor.",
  "Your sign-in has expired. Sign in again using the provider app.":
    "Tu inicio de sesión ha caducado. Vuelve a iniciar sesión con la aplicación del proveedor.",
  "Zed access token":
    "Token de acceso de Zed",
  "Zed user ID":
    "ID de usuario de Zed",
};
