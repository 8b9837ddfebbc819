import { describe, expect, it } from 'vitest'
import { formatFileSize, sizeStatus } from '../thumbnailFigures'

describe('thumbnail workbench figures', () => {
  it.each([
    [0, '0 B'],
    [1, '1 B'],
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1536, '1.5 KB'],
    [3840.75, '3.75 KB'],
    [1048575, '1024 KB'],
    [1048576, '1 MB'],
    [1234567, '1.18 MB'],
    [5 * 1024 ** 3, '5 GB'],
    [3 * 1024 ** 4, '3072 GB'],
  ])('%d bytes read %j', (bytes, text) => {
    expect(formatFileSize(bytes)).toBe(text)
  })

  // The estimate is round(length × 0.75 / 1024) KB; the edges sit where it rounds to 5→6 and 10→11.
  it.each([
    [0, 'status-good', '✅ 优秀'],
    [7509, 'status-good', '✅ 优秀'],
    [7510, 'status-ok', '✅ 合格'],
    [14335, 'status-ok', '✅ 合格'],
    [14336, 'status-large', '⚠️ 过大'],
  ])('a Base64 text of %d characters is %s', (length, statusClass, text) => {
    expect(sizeStatus(length)).toEqual({ class: statusClass, text })
  })
})
