// Catalogue keys of the texts shown for business codes; a code without an entry shows the
// server's message.
const errorCode: Readonly<Record<string, string>> = {
  '401': 'errors.code401',
  '403': 'errors.code403',
  '404': 'errors.code404',
  '1000': 'errors.code1000',
  '1001': 'errors.code1001',
  group_member_required: 'errors.groupMemberRequired',
  default: 'errors.unknownCode',
}

export default errorCode
