// Page parsing and queries for the site parsers. Pages go through parse5 (the HTML5 algorithm with
// scripting enabled, so `noscript` content stays text) into a domhandler tree that css-select queries.
// The browser's DOMParser is never used: it parses with scripting disabled.
import { parse } from 'parse5';
import { adapter } from 'parse5-htmlparser2-tree-adapter';
import { compile } from 'css-select';
import { AttributeAction, SelectorType, parse as parseSelector, type Selector } from 'css-what';
import { isTag, isText, type AnyNode, type Document, type Element, type ParentNode } from 'domhandler';

export type { Document as HtmlDocument, Element as HtmlElement };

type Root = Document | Element;

/** Parses a whole page as browsers do. Never throws. */
export function parseHtml(html: string): Document {
  const document = parse(html, { treeAdapter: adapter, scriptingEnabled: true });
  if (/<template/i.test(html)) dropTemplateContents(document);
  return document;
}

// A browser keeps a template's content in a separate fragment that document queries never see;
// the tree adapter hangs it beneath the template element, so it is cut off here.
function dropTemplateContents(root: ParentNode): void {
  const stack: AnyNode[] = [...root.children];
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (!isTag(node)) continue;
    if (node.name === 'template' && node.namespace === 'http://www.w3.org/1999/xhtml') {
      node.children = [];
      continue;
    }
    for (const child of node.children) stack.push(child);
  }
}

function documentOf(node: Root): Document | null {
  let current: ParentNode | null = node;
  while (current && current.type !== 'root') current = current.parent;
  return current as Document | null;
}

// Class selectors match without regard to ASCII case in quirks mode, as in a browser (the real front
// page is served in quirks mode), so each selector is compiled once per mode.
type CompiledSelector = ReturnType<typeof compile<AnyNode, Element>>;
const compiled = new Map<string, CompiledSelector>();

// css-select tests `.name` and `[class~=name]` with a regular expression whose \s takes in every
// JavaScript whitespace character (NBSP, U+2000 and others), and it has no option to change that.
// HTML splits a class list on ASCII whitespace only, so those tests are swapped for a custom
// pseudo-class that splits the way a browser's selector engine does.
const asciiWhitespace = /[\t\n\f\r ]/;
const classTokenPseudo = 'inkvoyage-class-token';

// The pseudo-class's argument: whether case is ignored ("i" always, "q" in quirks mode, "s" never),
// then the class name.
function hasClassToken(element: Element, argument: string, quirksMode: boolean): boolean {
  const list = element.attribs['class'];
  const wanted = argument.slice(1);
  if (list === undefined || wanted === '' || asciiWhitespace.test(wanted)) return false;
  const anyCase = argument[0] === 'i' || (argument[0] === 'q' && quirksMode);
  const fold = (text: string) => (anyCase ? text.replace(/[A-Z]+/g, (c) => c.toLowerCase()) : text);
  const target = fold(wanted);
  return list.split(asciiWhitespace).some((token) => fold(token) === target);
}

function withHtmlClassTokens(selector: string): Selector[][] {
  return parseSelector(selector).map((compound) =>
    compound.map((token): Selector => {
      if (token.type !== SelectorType.Attribute || token.action !== AttributeAction.Element || token.name !== 'class') {
        return token;
      }
      const mode = token.ignoreCase === true ? 'i' : token.ignoreCase === 'quirks' ? 'q' : 's';
      return { type: SelectorType.Pseudo, name: classTokenPseudo, data: `${mode}${token.value}` };
    }),
  );
}

function query(selector: string, root: Root): CompiledSelector {
  const quirksMode = documentOf(root)?.['x-mode'] === 'quirks';
  const key = `${quirksMode ? 'q' : 's'}${selector}`;
  let fn = compiled.get(key);
  if (!fn) {
    const pseudos = {
      [classTokenPseudo]: (element: Element, argument?: string | null) =>
        hasClassToken(element, argument ?? 's', quirksMode),
    };
    fn = compile<AnyNode, Element>(withHtmlClassTokens(selector), { quirksMode, pseudos });
    compiled.set(key, fn);
  }
  return fn;
}

// Walks the tree with an explicit stack rather than css-select's own recursive search, so a deeply
// nested page cannot exhaust the call stack.
function collect(root: Root, selector: string, firstOnly: boolean): Element[] {
  const matches = query(selector, root);
  const found: Element[] = [];
  const stack: AnyNode[] = [];
  for (let i = root.children.length - 1; i >= 0; i--) stack.push(root.children[i]!);
  while (stack.length > 0) {
    const node = stack.pop()!;
    if (!isTag(node)) continue;
    if (matches(node)) {
      found.push(node);
      if (firstOnly) break;
    }
    for (let i = node.children.length - 1; i >= 0; i--) stack.push(node.children[i]!);
  }
  return found;
}

/** Every element beneath `root` (not `root` itself) that matches, in document order. */
export function queryAll(root: Root, selector: string): Element[] {
  return collect(root, selector, false);
}

/** The first element beneath `root` that matches, or null. */
export function queryFirst(root: Root, selector: string): Element | null {
  return collect(root, selector, true)[0] ?? null;
}

/** The decoded attribute value; absent and empty attributes both give undefined. */
export function attributeValue(element: Element, name: string): string | undefined {
  const value = element.attribs[name];
  return value === undefined || value === '' ? undefined : value;
}

/**
 * All text beneath the element in document order, comments excluded, nothing added at element
 * boundaries. Iterative, so deeply nested markup cannot exhaust the call stack. With `limit`, stops
 * once at least that many code units are gathered.
 */
export function elementText(element: Element, limit = Infinity): string {
  let text = '';
  const stack: AnyNode[] = [];
  for (let i = element.children.length - 1; i >= 0; i--) stack.push(element.children[i]!);
  while (stack.length > 0 && text.length < limit) {
    const node = stack.pop()!;
    if (isText(node)) {
      text += node.data;
    } else if (isTag(node)) {
      for (let i = node.children.length - 1; i >= 0; i--) stack.push(node.children[i]!);
    }
  }
  return text;
}
