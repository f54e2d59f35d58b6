import { mount } from 'svelte';
import AppShell from './AppShell.svelte';
import './app.css';

const target = document.getElementById('app');
if (!target) throw new Error('the page has no #app element');

export default mount(AppShell, { target });
