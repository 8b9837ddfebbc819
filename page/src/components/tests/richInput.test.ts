import { beforeEach, describe, expect, it } from 'vitest'
import {
  caretOffset,
  composerText,
  createImagePreview,
  insertTextAtCaret,
  makePreviewId,
  placeCaret,
  previewIds,
  replaceAtSign,
  setPlainText,
} from '../composer/richInput'

let root: HTMLElement

beforeEach(() => {
  document.body.replaceChildren()
  root = document.createElement('div')
  root.contentEditable = 'true'
  document.body.appendChild(root)
})

const preview = (id: string, name = 'a.png') => createImagePreview(document, id, 'data:image/png;base64,AA', new File(['xy'], name))

describe('preview ids', () => {
  it.each([
    [1733900000000, 0.123456789, 'img_1733900000000_4fzzzxjyl'],
    [5, 0.5, 'img_5_i'],
    [7, 0, 'img_7_'],
  ])('time %i and random %f give %s', (now, random, id) => {
    expect(makePreviewId(now, () => random)).toBe(id)
  })

  it('have the documented shape with the real clock and randomness', () => {
    expect(makePreviewId()).toMatch(/^img_\d{13}_[0-9a-z]{0,9}$/)
  })
})

describe('image previews', () => {
  it('carry the name and size only as attribute values', () => {
    const name = '"><img src=x onerror=alert(1)>.png'
    root.append(preview('img_1', name))
    const image = root.querySelector('img')!
    expect(image.getAttribute('data-file-name')).toBe(name)
    expect(image.getAttribute('data-file-size')).toBe('2')
    expect(root.querySelectorAll('img')).toHaveLength(1)
    expect(root.querySelector('.image-preview-container')!.getAttribute('contenteditable')).toBe('false')
    expect(root.textContent).toBe('')
  })
})

describe("the composer's text", () => {
  it('leaves previews out and counts line breaks and blocks as newlines', () => {
    root.append(preview('img_1'), document.createElement('br'), 'hi', document.createElement('br'), 'there')
    const block = document.createElement('div')
    block.textContent = 'third'
    root.append(block)
    expect(composerText(root)).toBe('\nhi\nthere\nthird')
    expect(previewIds(root)).toEqual(['img_1'])
  })

  it('puts plain text back with its line breaks', () => {
    setPlainText(root, 'a\n\nb')
    expect(composerText(root)).toBe('a\n\nb')
  })

  it('measures the caret after previews and line breaks', () => {
    const text = document.createTextNode('hi @')
    root.append(preview('img_1'), document.createElement('br'), text)
    placeCaret(root, text, 4)
    expect(caretOffset(root)).toBe(5)
  })
})

describe('replacing the @', () => {
  it('puts each mention in place of its @, keeping previews and text around it', () => {
    const text = document.createTextNode('hi @')
    root.append(preview('img_1'), preview('img_2'), text)
    placeCaret(root, text, 4)
    expect(replaceAtSign(root, 4, '@Ann ')).toBe(true)
    expect(composerText(root)).toBe('hi @Ann ')
    insertTextAtCaret(root, '@')
    expect(replaceAtSign(root, caretOffset(root)!, '@Bo ')).toBe(true)
    expect(composerText(root)).toBe('hi @Ann @Bo ')
    expect(caretOffset(root)).toBe('hi @Ann @Bo '.length)
    expect(previewIds(root)).toEqual(['img_1', 'img_2'])
  })

  it('replaces nothing when no @ stands there', () => {
    root.append('hello')
    expect(replaceAtSign(root, 3, '@Ann ')).toBe(false)
    expect(replaceAtSign(root, 40, '@Ann ')).toBe(false)
    expect(composerText(root)).toBe('hello')
  })
})

describe('inserting text', () => {
  it('appends at the end when the selection lies outside the input, leaving it there', () => {
    root.append('hi')
    const outside = document.createElement('p')
    outside.textContent = 'selected'
    document.body.appendChild(outside)
    placeCaret(root, outside.firstChild!, 3)
    expect(insertTextAtCaret(root, '😀')).toBe(false)
    expect(composerText(root)).toBe('hi😀')
    expect(outside.textContent).toBe('selected')
  })

  it('inserts as text at the caret, never as markup', () => {
    const text = document.createTextNode('ab')
    root.append(text)
    placeCaret(root, text, 1)
    expect(insertTextAtCaret(root, '<b>x</b>')).toBe(true)
    expect(composerText(root)).toBe('a<b>x</b>b')
    expect(root.querySelector('b')).toBeNull()
  })
})
