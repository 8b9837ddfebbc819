import { describe, expect, it, vi } from 'vitest'
import { encodeWithinBudget, estimateKb, thumbnailSize } from '../composer/thumbnailRender'

describe('the thumbnail size rule', () => {
  it.each([
    [1000, 500, 240, 120],
    [500, 1000, 120, 240],
    [1000, 1000, 240, 240],
    [100, 50, 100, 50],
    [240, 240, 240, 240],
    [241, 3, 240, 3],
    [3, 241, 3, 240],
    [4000, 3000, 240, 180],
    [4032, 3024, 240, 180],
    [1000, 1001, 240, 240],
    [1000, 999, 240, 240],
    // Halves round up: 3 × 240 / 480 = 1.5.
    [480, 3, 240, 2],
    [3, 480, 2, 240],
    // A side that would round to 0 keeps one pixel.
    [2000, 1, 240, 1],
  ])('%i × %i gives %i × %i', (w, h, tw, th) => {
    expect(thumbnailSize(w, h)).toEqual({ width: tw, height: th })
  })
})

describe('the quality budget', () => {
  const base64OfKb = (kb: number) => 'A'.repeat(Math.round((kb * 1024) / 0.75))

  it.each([
    ['5 KB stays at 0.8', 5, [0.8]],
    ['10 KB stays at 0.8', 10, [0.8]],
    ['11 KB is encoded again at 0.6', 11, [0.8, 0.6]],
  ])('%s', async (_, kb, qualities) => {
    const encode = vi.fn(async (quality: number) => (quality === 0.8 ? base64OfKb(kb) : base64OfKb(30)))
    const result = await encodeWithinBudget(encode)
    expect(encode.mock.calls.map(([q]) => q)).toEqual(qualities)
    // The second result is used as it comes, even over the budget.
    expect(estimateKb(result.length)).toBe(qualities.length === 2 ? 30 : kb)
  })
})
