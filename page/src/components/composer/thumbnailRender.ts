// Making an image message's thumbnail: at most 240 px on the longest side, JPEG as plain
// Base64, re-encoded once at a lower quality when it would exceed about 10 KB. The
// off-thread form runs in a worker or on the page; the image-element form is the fallback
// for webviews without OffscreenCanvas.

export const THUMBNAIL_MAX_SIDE = 240
const FIRST_QUALITY = 0.8
const SECOND_QUALITY = 0.6
const BUDGET_KB = 10
// The thumbnail rule's own failure texts; the workbench shows them after "生成缩略图失败: ".
export const READ_FAILED = '文件读取失败'
export const DECODE_FAILED = '图片加载失败'

export interface Thumbnail {
  base64: string
  width: number
  height: number
  sourceWidth: number
  sourceHeight: number
}

/** A scaled side, rounded halves up; never 0, which would leave nothing to encode. */
function scaledSide(side: number, longest: number, maxSide: number): number {
  return Math.max(1, Math.round((side * maxSide) / longest))
}

/** The longest side becomes `maxSide`, the other scaled with it; nothing is enlarged. */
export function thumbnailSize(width: number, height: number, maxSide = THUMBNAIL_MAX_SIDE): { width: number; height: number } {
  if (width > height && width > maxSide) return { width: maxSide, height: scaledSide(height, width, maxSide) }
  if (height >= width && height > maxSide) return { width: scaledSide(width, height, maxSide), height: maxSide }
  return { width, height }
}

/** The decoded size in KB that a Base64 text stands for, rounded. */
export function estimateKb(base64Length: number): number {
  return Math.round((base64Length * 0.75) / 1024)
}

/** Encodes at 0.8; over the budget once more at 0.6, used as it comes. */
export async function encodeWithinBudget(encode: (quality: number) => Promise<string>): Promise<string> {
  const first = await encode(FIRST_QUALITY)
  return estimateKb(first.length) > BUDGET_KB ? encode(SECOND_QUALITY) : first
}

export function canRenderOffscreen(): boolean {
  return typeof createImageBitmap === 'function' && typeof OffscreenCanvas === 'function'
}

function base64OfBytes(bytes: Uint8Array): string {
  const CHUNK = 0x8000
  let binary = ''
  for (let start = 0; start < bytes.length; start += CHUNK) {
    binary += String.fromCharCode(...bytes.subarray(start, start + CHUNK))
  }
  return btoa(binary)
}

/** Decodes with createImageBitmap and draws on an OffscreenCanvas; works in a worker. */
export async function renderOffscreen(file: Blob, maxSide = THUMBNAIL_MAX_SIDE): Promise<Thumbnail> {
  const bytes = await file.arrayBuffer().catch(() => {
    throw new Error(READ_FAILED)
  })
  const bitmap = await createImageBitmap(new Blob([bytes], { type: file.type })).catch(() => {
    throw new Error(DECODE_FAILED)
  })
  try {
    const size = thumbnailSize(bitmap.width, bitmap.height, maxSide)
    const canvas = new OffscreenCanvas(size.width, size.height)
    const context = canvas.getContext('2d')
    if (!context) throw new Error('no 2D drawing surface')
    context.imageSmoothingEnabled = true
    context.imageSmoothingQuality = 'high'
    context.drawImage(bitmap, 0, 0, size.width, size.height)
    const base64 = await encodeWithinBudget(async (quality) => {
      const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality })
      return base64OfBytes(new Uint8Array(await blob.arrayBuffer()))
    })
    return { base64, ...size, sourceWidth: bitmap.width, sourceHeight: bitmap.height }
  } finally {
    bitmap.close()
  }
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error(READ_FAILED)))
    reader.onerror = () => reject(new Error(READ_FAILED))
    reader.readAsDataURL(file)
  })
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image()
    image.onload = () => resolve(image)
    image.onerror = () => reject(new Error(DECODE_FAILED))
    image.src = url
  })
}

const DATA_URL_PREFIX = /^data:image\/[a-z]+;base64,/

/** The page-thread form: a data URL, an image element, a canvas. */
export async function renderWithImageElement(file: Blob, maxSide = THUMBNAIL_MAX_SIDE): Promise<Thumbnail> {
  const image = await loadImage(await readAsDataUrl(file))
  const size = thumbnailSize(image.naturalWidth, image.naturalHeight, maxSide)
  const canvas = document.createElement('canvas')
  canvas.width = size.width
  canvas.height = size.height
  const context = canvas.getContext('2d')
  if (!context) throw new Error('no 2D drawing surface')
  context.imageSmoothingEnabled = true
  context.imageSmoothingQuality = 'high'
  context.drawImage(image, 0, 0, size.width, size.height)
  const base64 = await encodeWithinBudget(async (quality) => canvas.toDataURL('image/jpeg', quality).replace(DATA_URL_PREFIX, ''))
  return { base64, ...size, sourceWidth: image.naturalWidth, sourceHeight: image.naturalHeight }
}
