import { createApp } from 'vue'
import ElementPlus from 'element-plus'
import 'element-plus/dist/index.css'
import App from './App.vue'
import { defineCustomElements } from './im/kit'
import { i18n } from './lang'
import { createAppRouter } from './router'

defineCustomElements()
createApp(App).use(ElementPlus).use(i18n).use(createAppRouter()).mount('#app')
