import { describe, expect, it } from 'vitest'
import { decode } from '../../../platform/decode'
import { decodeMessage } from '../records'
import { message } from './fake_service'

describe('decodeMessage', () => {
  it.each([
    ['absent (a service that never sets it)', undefined, { ok: true, value: expect.objectContaining({ isSystemMessage: false }) }],
    ['true', true, { ok: true, value: expect.objectContaining({ isSystemMessage: true }) }],
    ['false', false, { ok: true, value: expect.objectContaining({ isSystemMessage: false }) }],
    ['a string', 'true', { ok: false, error: 'isSystemMessage: not a boolean' }],
  ])('reads isSystemMessage %s', (_case, isSystemMessage, expected) => {
    const { isSystemMessage: _dropped, ...wire } = message()
    expect(decode({ ...wire, isSystemMessage }, decodeMessage)).toEqual(expected)
  })
})
