// The IM library and the kit core, set up once with the page's options and hooks; the kit's
// list elements are defined first, as every screen that shows them expects.
import { customIntercept } from './custom_conversation'
import { customMessage } from './custom_message'
import { service } from './custom_service'
import { customDisplayMessage } from './will_message'
import { defineCustomElements, kitCore } from './im/kit'
import { kitTexts } from './lang/kitTexts'
import * as RongIMLib from './im/lib'
import { imAppKey } from './settings'

export function setUpIm(): void {
  defineCustomElements()
  const libOption = { appkey: imAppKey, logOutputLevel: 4 }
  RongIMLib.init(libOption)
  kitCore.init({ appkey: imAppKey, service, libOption, customIntercept, customMessage, customDisplayMessage, texts: kitTexts })
  kitCore.registerMessageType('kit:person', true, true, [], false)
  kitCore.registerMessageType('kit:GrpNtf', true, true, [], false)
}
