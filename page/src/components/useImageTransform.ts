// Zoom, rotation and drag offset of the image viewer. The offset is in screen pixels,
// applied before the zoom, so a drag moves the picture by exactly the pointer's travel.
import { computed, ref } from 'vue'

export const MIN_SCALE = 0.1
export const MAX_SCALE = 5
const BUTTON_STEP = 1.2
const WHEEL_IN = 1.1
const WHEEL_OUT = 0.9

const clampScale = (value: number) => Math.min(MAX_SCALE, Math.max(MIN_SCALE, value))

export function useImageTransform() {
  const scale = ref(1)
  const rotation = ref(0)
  const translateX = ref(0)
  const translateY = ref(0)
  const isDragging = ref(false)
  let dragStartX = 0
  let dragStartY = 0

  const zoomPercent = computed(() => `${Math.round(scale.value * 100)}%`)
  const transform = computed(
    () => `translate(${translateX.value}px, ${translateY.value}px) scale(${scale.value}) rotate(${rotation.value}deg)`,
  )

  const zoomIn = () => (scale.value = clampScale(scale.value * BUTTON_STEP))
  const zoomOut = () => (scale.value = clampScale(scale.value / BUTTON_STEP))
  /** A positive delta (wheel towards the user) zooms out. */
  const zoomByWheel = (deltaY: number) => (scale.value = clampScale(scale.value * (deltaY > 0 ? WHEEL_OUT : WHEEL_IN)))
  // Not wrapped to 0..270: the animation must turn the short way, never spin back.
  const rotateLeft = () => (rotation.value -= 90)
  const rotateRight = () => (rotation.value += 90)

  function resetTransform(): void {
    scale.value = 1
    rotation.value = 0
    translateX.value = 0
    translateY.value = 0
  }

  function startDrag(x: number, y: number): void {
    isDragging.value = true
    dragStartX = x - translateX.value
    dragStartY = y - translateY.value
  }

  function moveDrag(x: number, y: number): void {
    if (!isDragging.value) return
    translateX.value = x - dragStartX
    translateY.value = y - dragStartY
  }

  const endDrag = () => (isDragging.value = false)

  return {
    scale,
    rotation,
    translateX,
    translateY,
    isDragging,
    zoomPercent,
    transform,
    zoomIn,
    zoomOut,
    zoomByWheel,
    rotateLeft,
    rotateRight,
    resetTransform,
    startDrag,
    moveDrag,
    endDrag,
  }
}
