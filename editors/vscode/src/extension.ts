// Starts the bundled `mirscript-cli lsp` for the scripts of an Envir tree. The server folder for
// this platform holds the program and the command data beside it.
import * as path from 'path';
import { ExtensionContext, window, workspace } from 'vscode';
import { LanguageClient, LanguageClientOptions, ServerOptions, TransportKind } from 'vscode-languageclient/node';

let client: LanguageClient | undefined;

function serverFolder(context: ExtensionContext): string | undefined {
  const platforms: Record<string, string> = { 'linux-x64': 'linux-x64', 'win32-x64': 'win32-x64' };
  const folder = platforms[`${process.platform}-${process.arch}`];
  return folder ? context.asAbsolutePath(path.join('server', folder)) : undefined;
}

export async function activate(context: ExtensionContext): Promise<void> {
  const settings = workspace.getConfiguration('mirscript');
  const folder = serverFolder(context);
  const configured = settings.get<string>('server.path', '');
  if (!configured && !folder) {
    window.showErrorMessage(`MirScript 没有适用于 ${process.platform}-${process.arch} 的语言服务器，请在设置 mirscript.server.path 中指定 mirscript-cli。`);
    return;
  }
  const program = configured || path.join(folder!, process.platform === 'win32' ? 'mirscript-cli.exe' : 'mirscript-cli');
  const args = ['lsp'];
  if (!configured) args.push('--data', folder!);
  const engine = settings.get<number>('server.engine', 0);
  if (engine > 0) args.push('--engine', String(engine));
  const serverOptions: ServerOptions = { command: program, args, transport: TransportKind.stdio };
  const clientOptions: LanguageClientOptions = {
    documentSelector: [{ scheme: 'file', language: 'mirscript' }],
  };
  client = new LanguageClient('mirscript', 'MirScript', serverOptions, clientOptions);
  await client.start();
}

export function deactivate(): Thenable<void> | undefined {
  return client?.stop();
}
