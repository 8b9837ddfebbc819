// Texts shown for business codes; a code without an entry shows the server's message.
const errorCode: Readonly<Record<string, string>> = {
  '401': '认证失败，无法访问系统资源',
  '403': '当前操作没有权限',
  '404': '访问资源不存在',
  '1000': '用户名不存在',
  '1001': '密码错误',
  group_member_required: '只有群成员才能获取群成员信息',
  default: '系统未知错误，请反馈给管理员',
}

export default errorCode
