// The `error` texts of the native commands (docs/bridge.md). They are values of the
// bridge's protocol, compared and logged, never shown: the user reads `failureText`.
export const NativeError = {
  NETWORK: '网络请求失败',
  READING: '读取响应失败',
  INVALID: '请求数据无效',
  CANCELLED: '请求已取消',
} as const
