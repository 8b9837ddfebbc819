// Constants of the IM library's public surface.

export const ConversationType = {
  PRIVATE: 1,
  GROUP: 3,
  SYSTEM: 6,
} as const

export const MentionedType = {
  ALL: 1,
  SINGAL: 2,
} as const

export const MessageType = {
  TEXT: 'RC:TxtMsg',
  IMAGE: 'RC:ImgMsg',
  FILE: 'RC:FileMsg',
  REFERENCE: 'RC:ReferenceMsg',
} as const

/**
 * Result codes of the library's calls: 0 is success, the service's own error codes
 * (docs/im-protocol.md) pass through, and these stand for failures on this side.
 */
export const ErrorCode = {
  SUCCESS: 0,
  /** The service refused the application key (`connect`). */
  APP_KEY_REFUSED: 4001,
  /** The service refused the token: invalid, expired or revoked (`connect`, or a close). */
  TOKEN_REFUSED: 4002,
  /** The connection dropped or could not be opened. */
  NETWORK_UNAVAILABLE: 30001,
  /** No answer came in time. */
  TIMEOUT: 30002,
  /** A call that needs a connection was made before `connect` succeeded. */
  NOT_CONNECTED: 30003,
  /** The service answered with something that is not the documented record. */
  BAD_ANSWER: 30004,
  /** `init` was not called. */
  NOT_INITIALISED: 30005,
  /** The request is larger than the service reads in one frame; it was not sent. */
  TOO_LARGE: 30006,
} as const
