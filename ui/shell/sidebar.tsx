import { productName } from '../config';
import { NavIcon } from '../theme/nav-icon';
import type { TabId } from '../pages/tabs';

interface NavItemProps {
  id: TabId;
  label: string;
  activeTab: TabId;
  selectTab(tab: TabId): void;
}

function NavItem({ id, label, activeTab, selectTab }: NavItemProps) {
  const active = id === activeTab;
  return (
    <button
      type="button"
      class={active ? 'shell-nav-item active' : 'shell-nav-item'}
      aria-current={active ? 'page' : undefined}
      onClick={() => selectTab(id)}
    >
      <NavIcon id={id} active={active} size={16} />
      {label}
    </button>
  );
}

export interface SidebarProps {
  activeTab: TabId;
  selectTab(tab: TabId): void;
}

const base = import.meta.env.BASE_URL;

/*
 * The logo is drawn at 32 px: the 128 px rendering of the same logo (the touch icon) covers every
 * pixel density up to 4, and decodes to 64 KB where the 1024 px comic.png takes 4 MiB of the web
 * process's memory for as long as the window is open.
 */
export function Sidebar({ activeTab, selectTab }: SidebarProps) {
  const item = (id: TabId, label: string) => (
    <NavItem id={id} label={label} activeTab={activeTab} selectTab={selectTab} />
  );
  return (
    <nav class="shell-sidebar" aria-label="Main">
      <div class="shell-logo">
        <span class="shell-logo-mark">
          <img
            src={`${base}comic.png`}
            srcset={`${base}apple-touch-icon.png 128w, ${base}comic.png 1024w`}
            sizes="32px"
            alt=""
            width={32}
            height={32}
            decoding="async"
          />
        </span>
        <span class="shell-logo-name">{productName}</span>
      </div>
      <div class="shell-nav-section">Library</div>
      {item('home', 'Home')}
      {item('search', 'Search')}
      {item('favourites', 'Favourites')}
      <div class="shell-sidebar-spacer" />
      <div class="shell-nav-section">App</div>
      {item('settings', 'Settings')}
    </nav>
  );
}
