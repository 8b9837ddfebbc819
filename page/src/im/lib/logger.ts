// The library's console logger. Levels as the option `logOutputLevel` counts them:
// 0 fatal, 1 error, 2 warning, 3 info, 4 debug; entries above the level are dropped.

export type LogLevel = 0 | 1 | 2 | 3 | 4

let outputLevel: number = 2

export function setLogOutputLevel(level: number): void {
  outputLevel = level
}

export function log(level: LogLevel, text: string, ...details: unknown[]): void {
  if (level > outputLevel) return
  const line = `[im] ${text}`
  if (level <= 1) console.error(line, ...details)
  else if (level === 2) console.warn(line, ...details)
  else if (level === 3) console.info(line, ...details)
  else console.debug(line, ...details)
}
