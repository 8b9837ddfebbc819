// Every text a user can read comes from the catalogues: a Chinese literal in the page's
// source is either a log label, a value of a protocol that peers or the native side
// speak, or a name that stays as it is in every language. Anything else is a text that
// an English user would see in Chinese.
import { readdirSync, readFileSync } from 'node:fs'
import { join, relative } from 'node:path'
import ts from 'typescript'
import { parse } from 'vue/compiler-sfc'
import { describe, expect, it } from 'vitest'

const SOURCE_ROOT = join(__dirname, '..')
const HAN = /[\u3400-\u9fff\uf900-\ufaff]/

/** Calls whose arguments are log lines (console, or the context label of a logged failure). */
const LOGGING_CALLS = new Set(['logDebug', 'logError', 'replyFailureText', 'rejectionFailureText', 'readableReason', 'onFailure'])

/** Literals that stay Chinese in every language, each with why. */
const FIXED_LITERALS: Record<string, string[]> = {
  // The marker peers put into the text; it is taken out, never shown.
  'will_message.ts': ['加密发送'],
  // The native commands' `error` values, compared and logged.
  'platform/nativeErrors.ts': ['网络请求失败', '读取响应失败', '请求数据无效', '请求已取消'],
  // The text a mention of everyone puts into the message that peers receive.
  'views/message/mention/mention.ts': ['@所有人'],
  // The rejection value of the request client for code 5001, which callers compare.
  'utils/request.ts': ['无效的会话，或者会话已过期，请重新登录。'],
  // The preview a quoted reply carries to its receivers inside the message.
  'utils/messageHandler.ts': ['未知', '[未知消息]', '[图片]', '[文件: ', ']', '[语音]', '[视频]'],
  // The thumbnail rule's failure texts, which the thumbnail workbench shows as they stand.
  'components/composer/thumbnailRender.ts': ['文件读取失败', '图片加载失败'],
  // A language is offered under its own name.
  'views/setting/LanguageCard.vue': ['简体中文'],
  // Log labels that the filter hands back to its caller to log.
  'custom_conversation.ts': ['过滤掉空targetId的会话:', '过滤掉__groupappley__类型的会话:', '过滤掉特殊标识符会话:'],
}

/**
 * The demonstration screens: made-up conversations whose fixed Chinese texts are the screens'
 * content, not words of the product.
 */
function isDemonstration(name: string): boolean {
  return /^views\/(\w+Demo\.vue|demo\/)/.test(name)
}

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name)
    if (entry.isDirectory()) return entry.name === 'tests' || entry.name === 'testing' ? [] : sourceFiles(path)
    return /\.(ts|vue)$/.test(entry.name) && !entry.name.endsWith('.test.ts') ? [path] : []
  })
}

function calleeName(call: ts.CallExpression): string {
  const callee = call.expression
  if (ts.isIdentifier(callee)) return callee.text
  if (ts.isPropertyAccessExpression(callee) && ts.isIdentifier(callee.expression) && callee.expression.text === 'console') return 'console'
  return ''
}

function isLogged(node: ts.Node): boolean {
  for (let parent = node.parent; parent !== undefined; parent = parent.parent) {
    if (ts.isCallExpression(parent)) {
      const name = calleeName(parent)
      if (name === 'console' || LOGGING_CALLS.has(name)) return true
    }
  }
  return false
}

/** The Chinese literals of a script that are not logged. */
function scriptLiterals(code: string, fileName: string): string[] {
  const file = ts.createSourceFile(fileName, code, ts.ScriptTarget.Latest, true, ts.ScriptKind.TS)
  const found: string[] = []
  const visit = (node: ts.Node): void => {
    const isText =
      ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node) || ts.isTemplateHead(node) || ts.isTemplateMiddle(node) || ts.isTemplateTail(node)
    if (isText && HAN.test(node.text) && !isLogged(node)) found.push(node.text)
    ts.forEachChild(node, visit)
  }
  visit(file)
  return found
}

/** Chinese in a template, outside comments: every such text is shown. */
function templateTexts(template: string): string[] {
  return (template.replace(/<!--[\s\S]*?-->/g, '').match(/[^<>{}"'`]*[\u3400-\u9fff][^<>{}"'`]*/g) ?? []).map((text) => text.trim())
}

function strayTexts(path: string): string[] {
  const name = relative(SOURCE_ROOT, path)
  const source = readFileSync(path, 'utf8')
  let found: string[]
  if (path.endsWith('.vue')) {
    const { descriptor } = parse(source, { filename: name })
    const scripts = [descriptor.script, descriptor.scriptSetup].flatMap((block) => (block ? scriptLiterals(block.content, name) : []))
    found = [...scripts, ...templateTexts(descriptor.template?.content ?? '')]
  } else {
    found = scriptLiterals(source, name)
  }
  const fixed = FIXED_LITERALS[name] ?? []
  return found.filter((text) => !fixed.includes(text))
}

describe('page source', () => {
  const files = sourceFiles(SOURCE_ROOT).filter((path) => !path.endsWith(join('lang', 'zh_CN.ts')) && !isDemonstration(relative(SOURCE_ROOT, path)))

  it('is scanned: the walk finds the screens and the kit', () => {
    const names = files.map((path) => relative(SOURCE_ROOT, path))
    expect(names).toEqual(expect.arrayContaining(['views/Message.vue', 'im/kit/elements/message_view.ts', 'components/CustomMessageEditor.vue']))
  })

  it('holds no Chinese text outside the Chinese catalogue, log lines and the fixed values', () => {
    const stray = Object.fromEntries(files.map((path) => [relative(SOURCE_ROOT, path), strayTexts(path)]).filter(([, texts]) => texts.length > 0))
    expect(stray).toEqual({})
  })

  it.each([
    ['a toast', "ElMessage.error('发送失败')", ['发送失败']],
    ['a template literal', 'const a = `共 ${n} 人`', ['共 ', ' 人']],
    ['a log line', "logDebug('发送:', x)", []],
    ['a comment', '// 发送\nconst a = 1', []],
  ])('finds %s', (_case, code, expected) => {
    expect(scriptLiterals(code, 'case.ts')).toEqual(expected)
  })

  it('finds the texts of a template, not its comments', () => {
    expect(templateTexts('<!-- 注释 --><span title="标题">{{ t(key) }} 人</span>')).toEqual(['标题', '人'])
  })
})
