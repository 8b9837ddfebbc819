// The viewer demonstration's six sample pictures, from the placeholder-picture service: the
// size in the path, `random` picking the picture (the same for thumbnail and full size).
import { placeholderImageUrl } from '@/settings'

export interface GalleryPicture {
  name: string
  thumbnail: string
  url: string
  size: string
}

export function galleryPictures(base: string = placeholderImageUrl): GalleryPicture[] {
  return [1, 2, 3, 4, 5, 6].map((pick) => ({
    name: `风景图片${pick}`,
    thumbnail: `${base}300x200?random=${pick}`,
    url: `${base}1200x800?random=${pick}`,
    size: '1200 × 800',
  }))
}
