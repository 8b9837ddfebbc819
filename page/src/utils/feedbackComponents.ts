// The library's message box and notifications with their styles: its own chunk, which the
// request client loads when it first shows one of them.
import 'element-plus/es/components/message-box/style/css'
import 'element-plus/es/components/notification/style/css'

export { ElMessageBox, ElNotification } from 'element-plus'
