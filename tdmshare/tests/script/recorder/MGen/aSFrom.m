function varargout = aSFrom(model, varargin)
  varargout = record('aSFrom', model, varargin, nargout);
end
