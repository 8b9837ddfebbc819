import type { RouteRecordRaw } from 'vue-router'

// Every screen is its own chunk, loaded when first shown.
export const routes: RouteRecordRaw[] = [
  { path: '/', name: 'Login', component: () => import('@/views/Login.vue') },
  {
    path: '/Main',
    name: 'Main',
    component: () => import('@/views/Main.vue'),
    redirect: '/Main/Message',
    children: [
      { path: 'Message', name: 'Message', component: () => import('@/views/Message.vue') },
      { path: 'Friend', name: 'Friend', component: () => import('@/views/Friend.vue') },
      { path: 'Group', name: 'Group', component: () => import('@/views/Group.vue') },
      { path: 'Setting', name: 'Setting', component: () => import('@/views/Setting.vue') },
      { path: 'WeChatDemo', name: 'WeChatDemo', component: () => import('@/views/WeChatDemo.vue') },
      { path: 'ImagePasteDemo', name: 'ImagePasteDemo', component: () => import('@/views/ImagePasteDemo.vue') },
      { path: 'LayoutTestDemo', name: 'LayoutTestDemo', component: () => import('@/views/LayoutTestDemo.vue') },
      { path: 'SendOptionsDemo', name: 'SendOptionsDemo', component: () => import('@/views/SendOptionsDemo.vue') },
      { path: 'ImageUploadDemo', name: 'ImageUploadDemo', component: () => import('@/views/ImageUploadDemo.vue') },
      { path: 'SmartSendDemo', name: 'SmartSendDemo', component: () => import('@/views/SmartSendDemo.vue') },
      { path: 'ImageViewerDemo', name: 'ImageViewerDemo', component: () => import('@/views/ImageViewerDemo.vue') },
      { path: 'ThumbnailDemo', name: 'ThumbnailDemo', component: () => import('@/views/ThumbnailDemo.vue') },
      { path: 'EmojiDemo', name: 'EmojiDemo', component: () => import('@/views/EmojiDemo.vue') },
    ].map((child) => ({ ...child, meta: { requiresAuth: true } })),
  },
]
