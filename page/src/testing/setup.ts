// Every test sees the kit speak through the page's catalogues, as it does in the window.
import { setKitTexts } from '@/im/kit/texts'
import { kitTexts } from '@/lang/kitTexts'

setKitTexts(kitTexts)
